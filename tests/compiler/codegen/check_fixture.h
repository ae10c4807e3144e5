// A compiler state to call the checks of assignments, comparisons and actions
// on, with declared elements made to measure and the real named constants.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "compiler_state.h"
#include "cp1251.h"
#include "opcodes.h"
#include "symbol_table.h"
#include "vocabulary.h"

namespace t16::checktest {

// Spelled as in the source, UTF-8 here; the checks get Windows-1251.
inline std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

inline const ValuesEndCodeWords& Constant(const char* utf8) {
  const ValuesEndCodeWords* row = FindNamedConstantUtf8(utf8);
  if (!row) {
    ADD_FAILURE() << "no named constant " << utf8;
    static const ValuesEndCodeWords kNone{0, "?", 0};
    return kNone;
  }
  return *row;
}

// local 0 is a global; a parameter's local is its function.
inline DatasType Element(ElementType type, std::int32_t number, const char* utf8Name, std::int32_t local = 0,
                         bool parameter = false) {
  DatasType e;
  e.type = type;
  e.number = number;
  e.name = Cp(utf8Name);
  e.local = local;
  e.fItIsParameter = parameter ? 1 : 0;
  return e;
}
inline DatasType Parameter(ElementType type, std::int32_t number, const char* utf8Name) {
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

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset(bool forSimulation = false) {
    ResetCompilerState(state, "/p/main.t16");
    state.forSimulation = forSimulation;
    state.currentLine = 7;
  }

  // The commands written, one "opcode:A B C D" each (data in hex), blank-separated.
  std::string Commands(std::uint16_t first = 1) const {
    std::string out;
    for (std::uint16_t n = first; n < state.CurrentCommandNumber; ++n) {
      char record[32];
      std::snprintf(record, sizeof record, "%s%u:%02x %02x %02x %02x", out.empty() ? "" : " ",
                    static_cast<unsigned>(state.image.Opcode(n)), state.image.A(n), state.image.B(n), state.image.C(n),
                    state.image.D(n));
      out += record;
    }
    return out;
  }

  // The diagnostic lines of the message list, in order.
  std::vector<std::string> Diagnostics() const {
    std::vector<std::string> out;
    for (std::size_t slot = 1; slot <= state.messages.counter(); ++slot) {
      const std::string& line = state.messages[slot];
      if (line.find("(error): ") != std::string::npos || line.find("(warning): ") != std::string::npos)
        out.push_back(line);
    }
    return out;
  }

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

}  // namespace t16::checktest
