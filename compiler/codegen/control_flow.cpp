#include "compiler/codegen/control_flow.h"

#include <optional>

#include "compiler/codegen/command_writer.h"
#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"
#include "image/opcodes.h"
#include "image/panel_codes.h"

namespace t16 {

using namespace panel;
namespace {

constexpr std::uint8_t kMaxNestingDepth = 24;

void PutPlainCommand(CompilerState& state, Opcode opcode) {
  BeginCommand(state, opcode);
  AdvanceCommand(state);
}

// Writes a skip with a count of 0, to be patched when its branch is complete.
std::uint16_t PutSkip(CompilerState& state, Opcode opcode) {
  const std::uint16_t s = state.currentCommandNumber;
  BeginCommand(state, opcode).SetW1(0);
  AdvanceCommand(state);
  return s;
}

void PatchSkipCount(CompilerState& state, std::uint16_t s, int count) {
  CommandAt(state, s).SetW1(static_cast<std::uint16_t>(count));
}

// Closes the innermost level and returns the index of the skip it must
// patch. A level past the 25th was refused and has nothing recorded: it is
// closed without a patch (nullopt), and so is a close without an open level,
// which a well-formed parse never makes. Either way the saver is never read
// outside its 25 entries.
std::optional<std::uint16_t> CloseNestingLevel(CompilerState& state) {
  EncoderState& e = state.encoder;
  if (e.refusedLevels > 0) {
    --e.refusedLevels;
    return std::nullopt;
  }
  if (e.nestingDepth == 0) return std::nullopt;
  --e.nestingDepth;
  return e.openSkips[e.nestingDepth];
}

// Records the skip s for the level about to be opened; a refused level
// records nothing, so the entries of the levels below it stay intact.
void SaveSkip(CompilerState& state, std::uint16_t s) {
  EncoderState& e = state.encoder;
  if (e.refusedLevels == 0) e.openSkips[e.nestingDepth] = s;
}

// OR and AND take two values and leave one.
void CloseBinaryOperation(CompilerState& state, Opcode opcode) {
  if (state.encoder.conditionStackDepth > 0) --state.encoder.conditionStackDepth;
  PutPlainCommand(state, opcode);
}

}  // namespace

void PutCmd_EndOfCommandSet(CompilerState& state) { PutPlainCommand(state, EndOfCommandSet); }
void NoteComparisonOperands(CompilerState& state) {
  EncoderState& e = state.encoder;
  if (e.conditionStackDepth + 2 > panel::kEvaluationStackCapacity && !e.conditionTooDeep) {
    ReportError(state, FormatText("условие требует более %d ячеек стека вычислений", panel::kEvaluationStackCapacity));
    e.conditionTooDeep = true;
  }
  ++e.conditionStackDepth;  // the comparison's result
}

void PutCmd_OrOperation(CompilerState& state) { CloseBinaryOperation(state, OrOperation); }
void PutCmd_AndOperation(CompilerState& state) { CloseBinaryOperation(state, AndOperation); }
void PutCmd_NotOperation(CompilerState& state) { PutPlainCommand(state, NotOperation); }

void EnterNestingLevel(CompilerState& state) {
  EncoderState& e = state.encoder;
  if (e.refusedLevels == 0 && e.nestingDepth < kMaxNestingDepth) {
    ++e.nestingDepth;
    return;
  }
  ReportError(state, FormatText("Уровень вложенности превышает максимально допустимую величину %d",
                                kMaxNestingDepth + 1));
  ++e.refusedLevels;
}

void PutCmd_SkipIfFalse(CompilerState& state) {
  // The skip takes the condition's value: the stack is empty again.
  state.encoder.conditionStackDepth = 0;
  state.encoder.conditionTooDeep = false;
  const std::uint16_t s = PutSkip(state, SkipIfFalse);
  SaveSkip(state, s);
  EnterNestingLevel(state);
}

void PutCmd_SkipCommands(CompilerState& state) {
  const bool refused = state.encoder.refusedLevels > 0;
  if (const auto s = CloseNestingLevel(state)) {
    // A false condition lands past the THEN branch and the skip written next.
    PatchSkipCount(state, *s, state.currentCommandNumber - *s);
  }
  const std::uint16_t e = PutSkip(state, SkipCommands);
  if (refused) {
    // The ELSE of a refused level stays refused; it was reported once.
    ++state.encoder.refusedLevels;
    return;
  }
  SaveSkip(state, e);
  EnterNestingLevel(state);
}

void PutJumpedCommandsCount(CompilerState& state) {
  if (const auto s = CloseNestingLevel(state)) {
    PatchSkipCount(state, *s, state.currentCommandNumber - *s - 1);
  }
}

}  // namespace t16
