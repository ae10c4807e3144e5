/*
 * Turns each action statement into one command record. The checks are joined so that the first
 * failing one reports its error and the function returns before touching the command area. Once
 * all pass, Write opens the record at the current command number, a lambda fills in the operands
 * and the number advances. Direct numbers are range-checked before they are narrowed to operand
 * bytes or words. The functions share no state but the CompilerState they are given, and false
 * means that an error has already been reported.
 */
#include "compiler/codegen/actions.h"

#include "compiler/codegen/command_errors.h"
#include "compiler/codegen/command_writer.h"
#include "compiler/codegen/conditions.h"
#include "image/cp1251.h"
#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"
#include "image/opcodes.h"
#include "image/panel_codes.h"
#include "compiler/frontend/symbol_table.h"
#include "compiler/frontend/vocabulary.h"

namespace t16::codegen {

using namespace panel;

namespace {


// Keeps the low 8 bits, so 256 would become 0; a number typed in the statement must pass its limit
// check first.
std::uint8_t Byte(std::uint32_t v) { return static_cast<std::uint8_t>(v); }
// The callers check only the constant's group, so this relies on the values of those groups
// fitting 0 to 255.
std::uint8_t Byte(const VocabularyEntry& constant) { return static_cast<std::uint8_t>(constant.value); }

// The checks of the table, one each; true when the argument passes. The
// first one that fails reports and the statement writes nothing.

// "в команде %s параметр №<n> превышает максимально допустимое значение %d"
// with the largest permitted value, limit - 1.
bool BelowWithLimit(CompilerState& state, std::string_view keyword, int position, std::uint32_t value,
                    std::uint32_t limit) {
  // The limit is exclusive: with 128, the value 127 passes, while 128 is refused and the message
  // gives 127 as the maximum. The value is unsigned, so there is no lower bound to test.
  if (value < limit) return true;
  ReportError(state, FormatText("в команде %s параметр №%d превышает максимально допустимое значение %d",
                                Cp1251ToUtf8(keyword).c_str(), position, static_cast<int>(limit - 1)));
  return false;
}

// The same message without the value.
bool Below(CompilerState& state, std::string_view keyword, int position, std::uint32_t value, std::uint32_t limit) {
  if (value < limit) return true;
  ReportError(state, FormatText("в команде %s параметр №%d превышает максимально допустимое значение",
                                Cp1251ToUtf8(keyword).c_str(), position));
  return false;
}

// Takes the outcome of a test instead of the value, so a caller can accept a range with a gap,
// such as 0 to 7 plus the all-terminals code. The outcome is returned unchanged, to be chained
// with the other checks.
bool ValidFirstValue(CompilerState& state, std::string_view keyword, bool valid) {
  if (!valid)
    ReportError(state, FormatText("неверное значение параметра №1 в команде %s", Cp1251ToUtf8(keyword).c_str()));
  return valid;
}

// Constants of different groups may share a number, so the group is what shows that the value has
// the meaning this operand expects. The error quotes the constant's own text and gives no
// parameter position.
bool OfGroup(CompilerState& state, std::string_view keyword, const VocabularyEntry& constant, std::int32_t group) {
  if (constant.group == group) return true;
  ReportWrongParameterType(state, keyword, constant.code);
  return false;
}

bool OfType(CompilerState& state, std::string_view keyword, const DeclaredElement& element, std::int32_t type) {
  if (element.type == type) return true;
  ReportWrongParameterType(state, keyword, element.name);
  return false;
}

// A ray flag that may be set: of group 35 and not FLAG_RAY_USED.
bool SettableRayFlag(CompilerState& state, std::string_view keyword, int position, const VocabularyEntry& flag) {
  // The group is tested before the value, because a constant of another group could have the same
  // number as FLAG_RAY_USED and would then get the wrong message.
  if (flag.group != kGroupRayFlag) {
    ReportError(state,
                FormatText("неверное имя флага в параметре №%d команды %s", position, Cp1251ToUtf8(keyword).c_str()));
    return false;
  }
  if (flag.value == FLAG_RAY_USED) {
    ReportError(state, FormatText("флаг состояния луча %s в параметре №%d команды %s для изменения не доступен",
                                  Cp1251ToUtf8(flag.code).c_str(), position, Cp1251ToUtf8(keyword).c_str()));
    return false;
  }
  return true;
}

// Writes the statement's one command; fill sets its operands.
template <typename Fill>
bool Write(CompilerState& state, Opcode opcode, Fill fill) {
  // When the command area is full, BeginCommand hands out a scratch record, so fill can run
  // without a test of its own. AdvanceCommand then reports the size error and its false becomes
  // the statement's result. Operands must be set before the advance, while the record is still the
  // current one.
  CommandRecordRef record = BeginCommand(state, opcode);
  fill(record);
  return AdvanceCommand(state);
}

}  // namespace

bool SetParamVkSoundState(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter,
                          const VocabularyEntry& sound) {
  if (!OfType(state, keyword, parameter, kOutput) || !OfGroup(state, keyword, sound, kGroupVkSound)) return false;
  return Write(state, Opcode::SetParamVkSound, [&](CommandRecordRef& r) {
    // The operand is the number of the declared output parameter, not the number of an output.
    r.SetA(Byte(static_cast<std::uint32_t>(parameter.number)));
    r.SetB(Byte(sound));
  });
}

bool SetDirectZrState(CompilerState& state, std::string_view keyword, std::uint32_t unit,
                      const VocabularyEntry& command) {
  // The warning comes before the checks, so it is given even when the arguments are then refused.
  WarnNotSimulatable(state, keyword);
  if (!BelowWithLimit(state, keyword, 1, unit, 128) || !OfGroup(state, keyword, command, kGroupOutputCommand))
    return false;
  return Write(state, Opcode::SetDirectZrState, [&](CommandRecordRef& r) {
    r.SetA(Byte(unit));
    r.SetB(Byte(command));
  });
}

bool SetDirectOutKm2State(CompilerState& state, std::string_view keyword, std::uint32_t unit,
                          const VocabularyEntry& command) {
  WarnNotSimulatable(state, keyword);
  // Units 0 to 63 pass.
  if (!BelowWithLimit(state, keyword, 1, unit, 64) || !OfGroup(state, keyword, command, kGroupOutputCommand))
    return false;
  return Write(state, Opcode::SetDirectOutKM2State, [&](CommandRecordRef& r) {
    r.SetA(Byte(unit));
    r.SetB(Byte(command));
  });
}

bool SetDirectOutKm6State(CompilerState& state, std::string_view keyword, std::uint32_t unit, std::uint32_t output,
                          const VocabularyEntry& command) {
  WarnNotSimulatable(state, keyword);
  // Unit and output go into separate operands, so each has its own limit: 63.1 is the highest pair
  // accepted, and 63.2 is refused at parameter 2.
  if (!BelowWithLimit(state, keyword, 1, unit, 64) || !BelowWithLimit(state, keyword, 2, output, 2) ||
      !OfGroup(state, keyword, command, kGroupOutputCommand))
    return false;
  return Write(state, Opcode::SetDirectOutKM6State, [&](CommandRecordRef& r) {
    r.SetA(Byte(unit));
    r.SetB(Byte(output));
    r.SetC(Byte(command));
  });
}

bool SetDirectCeppState(CompilerState& state, std::string_view keyword, std::uint32_t group, std::uint32_t line,
                        const VocabularyEntry& outState, std::uint32_t p4, std::uint32_t p5) {
  WarnNotSimulatable(state, keyword);
  // These two limits also keep the packed operand below unambiguous and within a byte.
  if (!Below(state, keyword, 1, group, 32) || !Below(state, keyword, 2, line, 4)) return false;
  // Tested here and not through OfGroup because the message is worded differently, with the
  // constant in quotes. It stands before the checks of p4 and p5, so a wrong state is reported
  // ahead of them.
  if (outState.group != kGroupOutputState) {
    ReportError(state, FormatText("неверный тип параметра '%s' в команде %s", Cp1251ToUtf8(outState.code).c_str(),
                                  Cp1251ToUtf8(keyword).c_str()));
    return false;
  }
  if (!BelowWithLimit(state, keyword, 4, p4, 256) || !BelowWithLimit(state, keyword, 5, p5, 256)) return false;
  return Write(state, Opcode::SetDirectCeppState, [&](CommandRecordRef& r) {
    // Group and line share one operand, four lines to a group: 5.2 gives 4 * 5 + 2 = 22, and the
    // highest pair, 31.3, gives 127.
    r.SetA(Byte(4 * group + line));
    r.SetB(Byte(outState));
    r.SetC(Byte(p4));
    r.SetD(Byte(p5));
  });
}

bool SetDirectVkLedState(CompilerState& state, std::string_view keyword, std::uint32_t panel, std::uint32_t led,
                         const VocabularyEntry& command) {
  WarnNotSimulatable(state, keyword);
  // Panels 0 to 7 and LEDs 0 to 31 pass.
  if (!BelowWithLimit(state, keyword, 1, panel, 8) || !BelowWithLimit(state, keyword, 2, led, 32) ||
      !OfGroup(state, keyword, command, kGroupOutputCommand))
    return false;
  return Write(state, Opcode::SetDirectVkLedState, [&](CommandRecordRef& r) {
    r.SetA(Byte(panel));
    r.SetB(Byte(led));
    r.SetC(Byte(command));
  });
}

bool SetDirectVkSoundState(CompilerState& state, std::string_view keyword, std::uint32_t panel,
                           const VocabularyEntry& sound) {
  WarnNotSimulatable(state, keyword);
  // A panel of 8 or more gets the general message about the first value, which names no maximum.
  if (!ValidFirstValue(state, keyword, panel < 8) || !OfGroup(state, keyword, sound, kGroupVkSound)) return false;
  return Write(state, Opcode::SetDirectVkSoundState, [&](CommandRecordRef& r) {
    r.SetA(Byte(panel));
    r.SetB(Byte(sound));
  });
}

bool SetTermLedState(CompilerState& state, std::string_view keyword, std::uint32_t terminal,
                     const VocabularyEntry& ledType, const VocabularyEntry& ledState) {
  WarnNotSimulatable(state, keyword);
  // Terminals 0 to 7 pass, and so does the code for all terminals, which is written to the operand
  // as it stands; numbers between them are refused.
  if (!ValidFirstValue(state, keyword, terminal < 8 || terminal == kAllTerminals) ||
      !OfGroup(state, keyword, ledType, kGroupTermLedType) || !OfGroup(state, keyword, ledState, kGroupTermLedState))
    return false;
  return Write(state, Opcode::SetTermLedState, [&](CommandRecordRef& r) {
    r.SetA(Byte(terminal));
    r.SetB(Byte(ledType));
    r.SetC(Byte(ledState));
  });
}

bool SetTimerParam(CompilerState& state, std::string_view keyword, const DeclaredElement& timer,
                   const DeclaredElement& parameter) {
  if (!OfType(state, keyword, timer, kTimer) || !OfType(state, keyword, parameter, kTime)) return false;
  // A timer with function number 0 takes the global opcode, any other the local one; the operands
  // are the same for both. The second word is the number of the time parameter, not a duration.
  return Write(state, timer.functionNumber == 0 ? Opcode::SetGlobalTimerParam : Opcode::SetLocalTimerParam,
               [&](CommandRecordRef& r) {
                 r.SetW1(static_cast<std::uint16_t>(timer.number));
                 r.SetW2(static_cast<std::uint16_t>(parameter.number));
               });
}

bool SaveEventShlChangeParam(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter) {
  if (!OfType(state, keyword, parameter, kLoop)) return false;
  return Write(state, Opcode::SaveEventShlChangeParam,
               [&](CommandRecordRef& r) { r.SetA(Byte(static_cast<std::uint32_t>(parameter.number))); });
}

bool SaveEventKeyChangeParam(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter) {
  if (!OfType(state, keyword, parameter, kKey)) return false;
  return Write(state, Opcode::SaveEventKeyChangeParam,
               [&](CommandRecordRef& r) { r.SetA(Byte(static_cast<std::uint32_t>(parameter.number))); });
}

namespace {

// Shared body of the two direct loop statements. The loops argument is the count per unit, so 2
// admits loops 0 and 1, and 6 admits 0 to 5. The keyword is passed through so that errors name the
// statement as written.
bool SaveEventLoopChangeDirect(CompilerState& state, std::string_view keyword, std::uint32_t unit, std::uint32_t loop,
                               std::uint32_t loops, Opcode opcode) {
  WarnNotSimulatable(state, keyword);
  if (!BelowWithLimit(state, keyword, 1, unit, 64) || !BelowWithLimit(state, keyword, 2, loop, loops)) return false;
  return Write(state, opcode, [&](CommandRecordRef& r) {
    r.SetA(Byte(unit));
    r.SetB(Byte(loop));
  });
}

}  // namespace

bool SaveEventShlKm2ChangeDirect(CompilerState& state, std::string_view keyword, std::uint32_t unit,
                                 std::uint32_t loop) {
  return SaveEventLoopChangeDirect(state, keyword, unit, loop, 2, Opcode::SaveEventShlKm2ChangeDirect);
}

bool SaveEventShlKm6ChangeDirect(CompilerState& state, std::string_view keyword, std::uint32_t unit,
                                 std::uint32_t loop) {
  return SaveEventLoopChangeDirect(state, keyword, unit, loop, 6, Opcode::SaveEventShlKm6ChangeDirect);
}

bool SetCurrentRayFlagState(CompilerState& state, std::string_view keyword, const VocabularyEntry& flag,
                            const VocabularyEntry& value) {
  if (!SettableRayFlag(state, keyword, 1, flag) || !OfGroup(state, keyword, value, kGroupFlagValue)) return false;
  return Write(state, Opcode::SetCurrentRayFlagState, [&](CommandRecordRef& r) {
    // The flag takes a 16-bit word, unlike the other constants here, which are narrowed to a byte.
    r.SetW1(static_cast<std::uint16_t>(flag.value));
    r.SetC(Byte(value));
  });
}

bool SetDirectRayFlagState(CompilerState& state, std::string_view keyword, std::uint32_t ray,
                           const VocabularyEntry& flag, const VocabularyEntry& value) {
  // The ray comes first in the statement, so the flag is reported as parameter 2 here, not 1 as
  // for the current ray.
  if (!BelowWithLimit(state, keyword, 1, ray, kRayCount) || !SettableRayFlag(state, keyword, 2, flag) ||
      !OfGroup(state, keyword, value, kGroupFlagValue))
    return false;
  return Write(state, Opcode::SetDirectRayFlagState, [&](CommandRecordRef& r) {
    r.SetW1(static_cast<std::uint16_t>(flag.value));
    r.SetC(Byte(value));
    // The ray goes last, which leaves the flag and its value in the same operands as in
    // SetCurrentRayFlagState. It is stored in one byte, so kRayCount must not exceed 256.
    r.SetD(Byte(ray));
  });
}

bool SetPcnFlagState(CompilerState& state, std::string_view keyword, const VocabularyEntry& lineType,
                     const VocabularyEntry& lineState) {
  // With both constants wrong, only the line type is reported.
  if (!OfGroup(state, keyword, lineType, kGroupPcnLineType) || !OfGroup(state, keyword, lineState, kGroupPcnLineState))
    return false;
  return Write(state, Opcode::SetPcnState, [&](CommandRecordRef& r) {
    r.SetA(Byte(lineType));
    r.SetB(Byte(lineState));
  });
}

bool TimerSettingControl(CompilerState& state, std::string_view keyword, const DeclaredElement& timer,
                         std::uint32_t seconds) {
  // The second argument is checked first, so if both are wrong the error is about the seconds. The
  // largest value accepted, 65535, just fills the 16-bit operand.
  if (!BelowWithLimit(state, keyword, 2, seconds, 65536)) return false;
  // Not done through OfType, because this message has its own wording.
  if (timer.type != kTimer) {
    ReportError(state, FormatText("неправильный тип параметра %s в команде %s", Cp1251ToUtf8(timer.name).c_str(),
                                  Cp1251ToUtf8(keyword).c_str()));
    return false;
  }
  return Write(state, timer.functionNumber == 0 ? Opcode::SetGlobalTimer : Opcode::SetLocalTimer,
               [&](CommandRecordRef& r) {
                 r.SetW1(static_cast<std::uint16_t>(timer.number));
                 // The seconds themselves are stored here, where SetTimerParam stores a
                 // parameter's number.
                 r.SetW2(static_cast<std::uint16_t>(seconds));
               });
}

}  // namespace t16::codegen
