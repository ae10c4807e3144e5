// Running the cross-built t16c.exe under Wine, in the tests' own prefix
// (made once for the build tree, on first use).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_tool.h"

namespace t16::testing {

inline void PrepareWine() {
  ::setenv("WINEPREFIX", T16_WINE_PREFIX, 1);
  ::setenv("WINEDEBUG", "-all", 1);
  if (!std::filesystem::exists(std::filesystem::path(T16_WINE_PREFIX) / "system.reg")) RunTool(T16_WINEBOOT, {"-i"});
}

inline ToolResult RunWindowsT16c(const std::vector<std::string>& args, const std::string& cwd = "") {
  std::vector<std::string> wineArgs = {T16C_EXE};
  wineArgs.insert(wineArgs.end(), args.begin(), args.end());
  return RunTool(T16_WINE, wineArgs, cwd);
}

}  // namespace t16::testing
