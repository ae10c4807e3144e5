#include "compiler/codegen/control_flow.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/codegen/command_writer.h"
#include "compiler/frontend/compiler_state.h"
#include "image/opcodes.h"

namespace t16 {
namespace {

// Drives the encoders the way the parser's actions do, from a script:
//   c  a condition's push (FlagConst)     t  a statement (SetLocalFlag)
//   (  IF's condition complete            |  ELSE read
//   )  the IF statement complete          O A N  OR, AND, NOT
//   E  the function body complete
class ControlFlow : public ::testing::Test {
 protected:
  void SetUp() override { ResetCompilerState(state, "/p/main.t16"); }

  void Run(const std::string& script) {
    for (char step : script) {
      switch (step) {
        case 'c': BeginCommand(state, FlagConst).SetA(1); AdvanceCommand(state); break;
        case 't': BeginCommand(state, SetLocalFlag).SetW1(1); AdvanceCommand(state); break;
        case '(': PutCmd_SkipIfFalse(state); break;
        case '|': PutCmd_SkipCommands(state); break;
        case ')': PutJumpedCommandsCount(state); break;
        case 'O': PutCmd_OrOperation(state); break;
        case 'A': PutCmd_AndOperation(state); break;
        case 'N': PutCmd_NotOperation(state); break;
        case 'E': PutCmd_EndOfCommandSet(state); break;
        default: FAIL() << "bad script step " << step;
      }
    }
  }

  // The commands written so far, from `first`: names, with the count of skips.
  std::string Listing(std::uint16_t first = 1) const {
    std::string out;
    for (std::uint16_t n = first; n < state.currentCommandNumber; ++n) {
      if (!out.empty()) out += ' ';
      const std::uint32_t op = state.image.Command(n).Opcode();
      out += OpcodeName(op);
      if (op == SkipIfFalse || op == SkipCommands) out += ':' + std::to_string(state.image.Command(n).W1());
    }
    return out;
  }

  CompilerState state;
};

TEST_F(ControlFlow, SkipLayouts) {
  struct Case {
    const char* source;
    const char* script;
    const char* listing;
  };
  const Case cases[] = {
      {"IF (c) T", "c(t)", "FlagConst SkipIfFalse:1 SetLocalFlag"},
      {"IF (c) { T T }", "c(tt)", "FlagConst SkipIfFalse:2 SetLocalFlag SetLocalFlag"},
      {"IF (c) { }", "c()", "FlagConst SkipIfFalse:0"},
      {"IF (c) { } ELSE { }", "c(|)", "FlagConst SkipIfFalse:1 SkipCommands:0"},
      {"IF (c) T ELSE { T T }", "c(t|tt)",
       "FlagConst SkipIfFalse:2 SetLocalFlag SkipCommands:2 SetLocalFlag SetLocalFlag"},
      {"IF (c) { } ELSE T", "c(|t)", "FlagConst SkipIfFalse:1 SkipCommands:1 SetLocalFlag"},
      // The outer skip counts the inner IF ... ELSE with its two skips.
      {"IF (c) { IF (c) T ELSE T } ELSE T", "c(c(t|t)|t)",
       "FlagConst SkipIfFalse:6 FlagConst SkipIfFalse:2 SetLocalFlag SkipCommands:1 SetLocalFlag "
       "SkipCommands:1 SetLocalFlag"},
      // The dangling ELSE belongs to the inner IF.
      {"IF (c) IF (c) T ELSE T", "c(c(t|t))",
       "FlagConst SkipIfFalse:5 FlagConst SkipIfFalse:2 SetLocalFlag SkipCommands:1 SetLocalFlag"},
      {"IF (c) { IF (c) { } T }", "c(c()t)", "FlagConst SkipIfFalse:3 FlagConst SkipIfFalse:0 SetLocalFlag"},
      {"IF (c) T ELSE IF (c) T ELSE T", "c(t|c(t|t))",
       "FlagConst SkipIfFalse:2 SetLocalFlag SkipCommands:5 FlagConst SkipIfFalse:2 SetLocalFlag "
       "SkipCommands:1 SetLocalFlag"},
      {"a OR b AND c", "ccOcA", "FlagConst FlagConst OrOperation FlagConst AndOperation"},
      {"!(a)", "cN", "FlagConst NotOperation"},
      {"empty body", "E", "EndOfCommandSet"},
  };
  for (const Case& c : cases) {
    ResetCompilerState(state, "/p/main.t16");
    Run(c.script);
    EXPECT_EQ(Listing(), c.listing) << c.source;
    EXPECT_EQ(state.encoder.nestingDepth, 0) << c.source;
    EXPECT_EQ(state.messages.counter(), 0) << c.source;
  }
}

// IF (a == FLAG_ON && Previous(k) != KEY_PRESSED) { b = FLAG_ON; } ELSE { SetTmr(t, 10); }
// from command 5, with the comparisons' commands written as their encoders
// write them.
TEST_F(ControlFlow, WorkedExample) {
  Run("tttt");
  ASSERT_EQ(state.currentCommandNumber, 5);
  auto put = [&](Opcode op) { return BeginCommand(state, op); };
  put(FlagConst).SetA(1), AdvanceCommand(state);
  put(GlobalFlagValue).SetW1(0), AdvanceCommand(state);
  put(EqualOperation), AdvanceCommand(state);
  put(KeyStateConst).SetA(2), AdvanceCommand(state);
  put(KeyParamPrevState).SetA(2), AdvanceCommand(state);
  put(NotEqualOperation), AdvanceCommand(state);
  PutCmd_AndOperation(state);
  PutCmd_SkipIfFalse(state);
  {
    auto r = put(SetLocalFlag);
    r.SetW1(1);
    r.SetC(1);
    AdvanceCommand(state);
  }
  PutCmd_SkipCommands(state);
  {
    auto r = put(SetGlobalTimer);
    r.SetW1(0);
    r.SetW2(10);
    AdvanceCommand(state);
  }
  PutJumpedCommandsCount(state);
  EXPECT_EQ(state.currentCommandNumber, 16);

  struct Row {
    std::uint16_t index;
    std::uint32_t opcode;
    std::uint32_t data;  // L: A is the low byte
  };
  const Row rows[] = {
      {5, 52, 0xFFFFFF01}, {6, 41, 0xFFFF0000}, {7, 83, 0xFFFFFFFF}, {8, 47, 0xFFFFFF02},
      {9, 9, 0xFFFFFF02},  {10, 84, 0xFFFFFFFF}, {11, 86, 0xFFFFFFFF}, {12, 3, 0xFFFF0002},
      {13, 69, 0xFF010001}, {14, 1, 0xFFFF0001}, {15, 68, 0x000A0000},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(state.image.Command(row.index).Opcode(), row.opcode) << "command " << row.index;
    EXPECT_EQ(state.image.Command(row.index).L(), row.data) << "command " << row.index;
  }
}

TEST_F(ControlFlow, TwentyFourLevelsNestAndTheTwentyFifthIsRefused) {
  std::string script;
  for (int level = 0; level < 24; ++level) script += "c(";
  Run(script);
  EXPECT_EQ(state.encoder.nestingDepth, 24);
  EXPECT_EQ(state.messages.counter(), 0);

  state.currentLine = 30;
  Run("c(");
  EXPECT_TRUE(state.errorFlag);
  ASSERT_EQ(state.messages.counter(), 3);
  EXPECT_EQ(state.messages[2], "30(error): Уровень вложенности превышает максимально допустимую величину 25");
  EXPECT_EQ(state.encoder.nestingDepth, 24);
  EXPECT_EQ(state.image.Command(50).Opcode(), SkipIfFalse) << "the refused level's skip is still written";

  // Its ELSE is not reported again, and the 24 levels below it close with
  // their own counts.
  Run("t|t)");
  EXPECT_EQ(state.messages.counter(), 3);
  for (int level = 0; level < 24; ++level) Run(")");
  EXPECT_EQ(state.encoder.nestingDepth, 0);
  EXPECT_EQ(state.encoder.refusedLevels, 0);
  // Level k (0-based) has its push at 2k + 1 and its skip at 2k + 2; the
  // refused level is 49..53, so every skip runs to command 53.
  EXPECT_EQ(state.currentCommandNumber, 54);
  EXPECT_EQ(state.image.Command(2).W1(), 53 - 2);
  EXPECT_EQ(state.image.Command(48).W1(), 53 - 48);
}

// A closing action with no level open is never made by a well-formed parse;
// it must not read or patch outside the saver.
TEST_F(ControlFlow, UnbalancedCloseChangesNothing) {
  Run("t");
  const ConfigImage before = state.image;
  PutJumpedCommandsCount(state);
  EXPECT_EQ(state.encoder.nestingDepth, 0);
  EXPECT_TRUE(before.bytes == state.image.bytes);
}

}  // namespace
}  // namespace t16
