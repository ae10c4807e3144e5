// The largest legal program: the command area full, 10 ray functions with
// 40 parameters each, 16 messages, 4 events and 98 included files, written
// into a directory for the benchmarks that time it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/image_layout.h"

namespace t16::bench {

namespace fs = std::filesystem;

inline constexpr int kRayFunctions = 10;
inline constexpr int kParameters = 40;
inline constexpr int kIncludedFiles = 98;
// Records 1..3277; each ray function's list ends with EndOfCommandSet.
inline constexpr int kStatementCommands = static_cast<int>(t16::layout::LAST_COMMAND_INDEX) - kRayFunctions;

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

inline std::string Number(int n) { return std::to_string(n); }

// The statements of one included file, written so that they encode as exactly
// `commands` records. One block is 12 records:
//   3 + 3 + AND + SkipIfFalse + 2 + SkipCommands + 1.
inline std::string Statements(int function, int file, int commands) {
  std::string out;
  int block = 0;
  while (commands >= 12) {
    const std::string n = Number((file * 7 + block) % 10);
    const std::string k = Number((file + block) % 10);
    out += "    if (s" + n + " == SHL_NORMA && Previous(k" + k + ") != KEY_PRESSED)\n"
           "    {\n"
           "        o" + n + " = OUTSTATE_ON;\n"
           "        SetTmr(lt" + Number(block % 20) + ", " + Number(10 + block) + ");\n"
           "    }\n"
           "    else\n"
           "    {\n"
           "        Message(m" + Number((function + block) % 16) + ", CURRENT_RAY, ALL_TERMINALS);\n"
           "    }\n";
    commands -= 12;
    ++block;
  }
  for (int i = 0; i < commands; ++i) {
    out += (i % 2 == 0) ? "    lf" + Number(i % 20) + " = FLAG_ON;\n"
                        : "    Event(e" + Number(i % 4) + ", CURRENT_RAY);\n";
  }
  return out;
}

inline std::string RayFunctionHead(int function) {
  static const char* const kKinds[] = {"SHL", "KEY", "OUT", "FLAG", "TIME"};
  static const char* const kPrefixes[] = {"s", "k", "o", "pf", "tm"};
  std::string out = "function Ray" + Number(function) + " (";
  for (int p = 0; p < kParameters; ++p) {
    // 10 loops, 10 keys, 10 outputs, 5 flags, 5 times.
    const int kind = p < 30 ? p / 10 : 3 + (p - 30) / 5;
    const int index = p < 30 ? p % 10 : (p - 30) % 5;
    if (p > 0) out += ",\n                ";
    out += std::string("{") + kKinds[kind] + ", " + kPrefixes[kind] + Number(index) + ", \"Param " + Number(p) +
           "\", \"Parameter " + Number(p) + " of ray function " + Number(function) + "\"}";
  }
  out += ")\n{\n    NAME = \"Ray type " + Number(function) + "\";\n";
  out += "    SFLAG sf0, sf1;\n    FLAG";
  for (int i = 0; i < 20; ++i) out += (i ? ", lf" : " lf") + Number(i);
  out += ";\n    TIMER";
  for (int i = 0; i < 20; ++i) out += (i ? ", lt" : " lt") + Number(i);
  out += ";\n";
  return out;
}

// Writes main.t16 and its 98 included files into dir; returns main's path.
inline fs::path WriteLargestProgram(const fs::path& dir) {
  std::string main = "VERSION = 2.1;\nNAME = \"Largest program\";\n";
  main += "MESSAGE";
  for (int m = 0; m < 16; ++m)
    main += std::string(m ? ",\n       " : " ") + "m" + Number(m) + " (\"Message " + Number(m) + "\", \"Short " +
            Number(m) + "\", " + Number(100 + m) + ", TERM_SOUND_ALARM1, MSG_TYPE_ALARM)";
  main += ";\nEVENT";
  for (int e = 0; e < 4; ++e)
    main += std::string(e ? ",\n     " : " ") + "e" + Number(e) + " (\"Event number " + Number(e) + "\", \"Event " +
            Number(e) + "\")";
  main += ";\nFLAG";
  for (int i = 0; i < 20; ++i) main += (i ? ", g" : " g") + Number(i);
  main += ";\nTIMER";
  for (int i = 0; i < 20; ++i) main += (i ? ", t" : " t") + Number(i);
  main += ";\n\n";

  int file = 0;
  for (int function = 0; function < kRayFunctions; ++function) {
    main += RayFunctionHead(function);
    // 98 files over 10 functions: the first eight get ten each, the last two nine.
    const int files = function < 8 ? 10 : 9;
    for (int i = 0; i < files; ++i, ++file) {
      // 3267 records over 98 files: 33 each, and one more for the first 33.
      const int commands = kStatementCommands / kIncludedFiles + (file < kStatementCommands % kIncludedFiles ? 1 : 0);
      const std::string name = "part" + Number(file) + ".t16";
      WriteFile(dir / name, "// part " + Number(file) + "\n" + Statements(function, file, commands));
      main += "#include \"" + name + "\"\n";
    }
    main += "}\n\n";
  }
  const fs::path path = dir / "main.t16";
  WriteFile(path, main);
  return path;
}

}  // namespace t16::bench
