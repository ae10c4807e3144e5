// The tests' speed-up: t16-panel started "--speed-up" kSpeedUp times, and a
// computer side whose waits and read time-outs are cut as much
// (link/sped_up_link.h).
#pragma once

#include <string>
#include <vector>

namespace t16::testing {

inline constexpr int kSpeedUp = 25;

// t16-panel's options for a panel answering kSpeedUp times sooner.
inline std::vector<std::string> SpedUp(std::vector<std::string> options = {}) {
  options.insert(options.end(), {"--speed-up", std::to_string(kSpeedUp)});
  return options;
}

}  // namespace t16::testing
