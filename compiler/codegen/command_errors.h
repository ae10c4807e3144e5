// The errors that several commands report in the same words, each with the
// command's keyword (Windows-1251) in its text.
#pragma once

#include <string_view>

namespace t16 {

struct CompilerState;

namespace codegen {

// "неверный тип параметра WHAT в команде KEYWORD"
void ReportWrongParameterType(CompilerState& state, std::string_view keyword, std::string_view what);
// "в команде KEYWORD параметр №1 превышает максимально допустимое значение"
void ReportFirstParameterTooLarge(CompilerState& state, std::string_view keyword);
// "параметр №2 в команде KEYWORD вышел за допустимые пределы"
void ReportSecondParameterOutOfRange(CompilerState& state, std::string_view keyword);
// "функция KEYWORD для текущего луча доступна только в функции луча"
void ReportCurrentRayOutsideRayFunction(CompilerState& state, std::string_view keyword);

}  // namespace codegen
}  // namespace t16
