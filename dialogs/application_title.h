// The application's title: the caption of its own message boxes and of the
// transfer's, and the window title's second half.
#pragma once

namespace t16 {

inline constexpr const char* kApplicationTitle = "Конфигуратор Т16";

}  // namespace t16
