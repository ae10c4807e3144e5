// A compiler state to call the checks of assignments, comparisons and actions
// on, with declared elements made to measure and the real named constants.
#pragma once

#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "tests/support/temp_dir.h"
#include "compiler/parser/driver.h"
#include "image/cp1251.h"
#include "image/opcodes.h"
#include "compiler/frontend/symbol_table.h"
#include "compiler/frontend/vocabulary.h"

namespace t16::checktest {

// Spelled as in the source, UTF-8 here; the checks get Windows-1251.
inline std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

inline const VocabularyEntry& Constant(const char* utf8) {
  const VocabularyEntry* row = FindNamedConstantUtf8(utf8);
  if (!row) {
    ADD_FAILURE() << "no named constant " << utf8;
    static const VocabularyEntry kNone{0, "?", 0};
    return kNone;
  }
  return *row;
}

// local 0 is a global; a parameter's local is its function.
inline DeclaredElement Element(ElementType type, std::int32_t number, const char* utf8Name, std::int32_t local = 0,
                         bool parameter = false) {
  DeclaredElement e;
  e.type = type;
  e.number = number;
  e.name = Cp(utf8Name);
  e.functionNumber = local;
  e.isParameter = parameter ? 1 : 0;
  return e;
}
inline DeclaredElement Parameter(ElementType type, std::int32_t number, const char* utf8Name) {
  return Element(type, number, utf8Name, 1, true);
}

// One statement: the call its grammar rule makes, the commands it must
// write and the diagnostic lines it must report. It fails exactly when its
// last line is an error.
struct CheckCase {
  const char* statement;  // what the source said
  std::function<bool(CompilerState&)> call;
  const char* commands;
  std::vector<std::string> messages;
};

// Commands first..end-1, one "opcode:A B C D" each (data in hex), blank-separated.
inline std::string CommandListing(const ConfigImage& image, std::uint16_t first, std::uint16_t end) {
  std::string out;
  for (std::uint16_t n = first; n < end; ++n) {
    const CommandRecordView command = image.Command(n);
    char record[32];
    std::snprintf(record, sizeof record, "%s%u:%02x %02x %02x %02x", out.empty() ? "" : " ",
                  static_cast<unsigned>(command.Opcode()), command.A(), command.B(), command.C(), command.D());
    out += record;
  }
  return out;
}

// The diagnostic lines of the message list, in order.
inline std::vector<std::string> DiagnosticLines(const MessageList& messages) {
  std::vector<std::string> out;
  for (std::size_t slot = 1; slot <= messages.counter(); ++slot) {
    const std::string& line = messages[slot];
    if (line.find("(error): ") != std::string::npos || line.find("(warning): ") != std::string::npos)
      out.push_back(line);
  }
  return out;
}

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset(bool forSimulation = false) {
    ResetCompilerState(state, "/p/main.t16");
    state.forSimulation = forSimulation;
    state.currentLine = 7;
  }

  std::string Commands(std::uint16_t first = 1) const {
    return CommandListing(state.image, first, state.currentCommandNumber);
  }
  std::vector<std::string> Diagnostics() const { return DiagnosticLines(state.messages); }

  void RunCases(const std::vector<CheckCase>& cases, bool forSimulation = false) {
    for (const CheckCase& c : cases) {
      Reset(forSimulation);
      const bool written = c.call(state);
      EXPECT_EQ(Commands(), c.commands) << c.statement;
      EXPECT_EQ(Diagnostics(), c.messages) << c.statement;
      const bool failed = !c.messages.empty() && c.messages.back().find("(error): ") != std::string::npos;
      EXPECT_EQ(written, !failed) << c.statement;
      EXPECT_EQ(state.errorFlag, failed) << c.statement;
    }
  }

  CompilerState state;
};

// Statements compiled through Compile inside one ray function, with these
// elements visible (numbers in brackets):
//   globals  FLAG a [3], TIMER t [0]; MESSAGE m [0]; EVENT e [0]
//   params   SHL shl [0], KEY k [1], OUT o [2], FLAG pf [3], TIME tm [4]
//   locals   FLAG b [3], TIMER lt [1], SFLAG sf [0]
// The snippet begins at line kSnippetLine.
inline constexpr int kSnippetLine = 14;

struct SnippetResult {
  int status = -1;
  std::string commands;  // the function's commands without its end of list
  std::vector<std::string> messages;
};

struct SnippetCase {
  const char* source;  // UTF-8, as an installer types it
  int status;
  const char* commands;
  std::vector<std::string> messages;
};

class SnippetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("t16-snippet-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  SnippetResult CompileSnippet(const std::string& snippet, bool forSimulation = false) {
    const std::string program =
        "VERSION = 1.0;\n"
        "NAME = \"T\";\n"
        "MESSAGE m (\"M\", \"m\", 1, TERM_SOUND_OFF, MSG_TYPE_INFO);\n"
        "EVENT e (\"E\", \"e\");\n"
        "FLAG g0, g1, g2, a;\n"
        "TIMER t;\n"
        "function F ({SHL, shl, \"L\", \"l\"}, {KEY, k, \"K\", \"k\"}, {OUT, o, \"O\", \"o\"},\n"
        "            {FLAG, pf, \"F\", \"f\"}, {TIME, tm, \"T\", \"t\"})\n"
        "{\n"
        "    NAME = \"R\";\n"
        "    FLAG b0, b1, b2, b;\n"
        "    TIMER lt0, lt;\n"
        "    SFLAG sf;\n" +
        Utf8ToCp1251(snippet) + "\n}\n";
    const std::string path = (dir_ / "snippet.t16").string();
    std::ofstream(path, std::ios::binary) << program;
    auto state = std::make_unique<CompilerState>();
    SnippetResult result;
    result.status = Compile(*state, path, forSimulation);
    std::uint16_t end = state->currentCommandNumber;
    if (end > 1 && state->image.Command(end - 1).Opcode() == EndOfCommandSet) --end;
    result.commands = CommandListing(state->image, 1, end);
    result.messages = DiagnosticLines(state->messages);
    return result;
  }

  void RunSnippets(const std::vector<SnippetCase>& cases, bool forSimulation = false) {
    for (const SnippetCase& c : cases) {
      const SnippetResult r = CompileSnippet(c.source, forSimulation);
      EXPECT_EQ(r.status, c.status) << c.source;
      EXPECT_EQ(r.commands, c.commands) << c.source;
      EXPECT_EQ(r.messages, c.messages) << c.source;
    }
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace t16::checktest
