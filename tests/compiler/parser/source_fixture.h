// Compiling a source text held in the test: the text is written to a file of
// the test's own and goes through the real driver, preprocessor and all.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "image/cp1251.h"
#include "compiler/parser/driver.h"
#include "image/image_layout.h"
#include "tests/support/temp_dir.h"
#include "platform/utf8_path.h"

namespace t16::sourcetest {

inline constexpr const char* kSourcePath = "/proj/test.t16";

struct Compiled {
  int status = -1;
  // The "N(error): text" and "N(warning): text" lines, in UTF-8.
  std::vector<std::string> diagnostics;
  std::unique_ptr<CompilerState> state = std::make_unique<CompilerState>();

  const ConfigImage& image() const { return state->image; }
};

// utf8Source is written as the user would see it; the compiler gets
// Windows-1251 bytes.
inline Compiled CompileText(std::string_view utf8Source, bool forSimulation = false) {
  // One folder for the process, removed when it ends.
  static const struct Folder {
    std::filesystem::path path = testing::MakeTempDir("t16-source-");
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  Compiled result;
  const std::filesystem::path source = folder.path / "test.t16";
  std::ofstream(source, std::ios::binary | std::ios::trunc) << Utf8ToCp1251(utf8Source);
  result.status = Compile(*result.state, PathToUtf8(source), forSimulation);
  const MessageList& messages = result.state->messages;
  for (std::size_t slot = 1; slot < MessageList::kSlots && messages[slot] != MessageList::kUnused; ++slot) {
    const std::string& line = messages[slot];
    if (line.find("(error): ") != std::string::npos || line.find("(warning): ") != std::string::npos)
      result.diagnostics.push_back(line);
  }
  return result;
}

// One command record as its opcode and four data bytes: "52 01 FF FF FF".
inline std::string Record(const ConfigImage& image, std::size_t n) {
  const CommandRecordView record = image.Command(n);
  char text[32];
  std::snprintf(text, sizeof text, "%u %02X %02X %02X %02X", static_cast<unsigned>(record.Opcode()), record.A(),
                record.B(), record.C(), record.D());
  return text;
}

// Records from..to, one a string.
inline std::vector<std::string> Records(const ConfigImage& image, std::size_t from, std::size_t to) {
  std::vector<std::string> records;
  for (std::size_t n = from; n <= to; ++n) records.push_back(Record(image, n));
  return records;
}

// A whole program around a ray function's body: a global flag g and timer
// gt, a ray function with a loop parameter s, key k, output o, flag p and
// time tm (numbers 0..4), and the body's own text. Lines: the body starts on
// line 5.
inline std::string RayProgram(std::string_view body, std::string_view globals = "") {
  std::string text = "VERSION = 1.2;\nNAME = \"Test\";\nFLAG g; TIMER gt;";
  text += globals;
  text +=
      "\nfunction f({SHL, s, \"Loop\", \"A loop\"}, {KEY, k, \"Key\", \"A key\"}, {OUT, o, \"Out\", \"An output\"}, "
      "{FLAG, p, \"Flag\", \"A flag\"}, {TIME, tm, \"Time\", \"A time\"}) { NAME = \"Ray\";\n";
  text += body;
  text += "\n}\n";
  return text;
}

// A parameterised test's name from its case's description (its what).
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

}  // namespace t16::sourcetest
