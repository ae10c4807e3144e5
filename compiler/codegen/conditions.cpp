/*
 * Checks assignments and comparisons that involve named constants and writes the commands for
 * them. A comparison goes through EncodeComparison, which puts three records in a row: the
 * constant, the query that reads the value, and the operator. The public functions differ in how
 * they choose the two operand opcodes and pack the query's numbers. They test types, groups and
 * ranges before the first record, so a statement refused by those tests adds nothing to the
 * command list. ControlPrivate handles the assignments and writes a single record.
 */
#include "compiler/codegen/conditions.h"

#include "compiler/codegen/command_errors.h"
#include "compiler/codegen/command_writer.h"
#include "compiler/codegen/control_flow.h"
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

// How a device query's numbers are packed into its record: one byte each in A and B, both folded
// into A, one number in A, or one number in L.
enum OperandLayout : std::uint8_t { kUnitIndex, kCircuit, kByte, kLong };

// What one device query needs: its limits, the group its constants must come from, and the opcodes
// for the two operands. The limits are exclusive, so a limit of 8 would accept 0 to 7.
struct DeviceQueryRow {
  std::uint32_t firstLimit;
  std::uint32_t secondLimit;  // 0: the query takes one number
  std::int32_t group;
  Opcode push;
  Opcode query;
  OperandLayout layout;
};

// Indexed by DeviceQuery, whose enumerators are generated from the same .def, so a row and its
// enumerator keep the same position. The one-number macro fills in 0 for the second limit, which
// turns off the second range check.
constexpr DeviceQueryRow kDeviceQueries[] = {
#define T16_QUERY_N_N(name, first, second, group, push, query, layout) {first, second, group, push, query, layout},
#define T16_QUERY_N(name, limit, group, push, query, layout) {limit, 0, group, push, query, layout},
#include "compiler/codegen/device_queries.def"
};


// Pushes the constant, then what fills the second record, then the operator.
template <typename FillQuery>
bool EncodeComparison(CompilerState& state, Opcode push, const VocabularyEntry& constant, Opcode query,
                      FillQuery fillQuery, std::string_view op) {
  // The constant's value is cut to one byte, the width of operand A.
  BeginCommand(state, push).SetA(static_cast<std::uint8_t>(constant.value));
  if (!AdvanceCommand(state)) return false;
  CommandRecordRef record = BeginCommand(state, query);
  fillQuery(record);
  if (!AdvanceCommand(state)) return false;
  // The operator is examined last, when both operand records are already in the list. Nothing here
  // takes them back; the caller learns of an unknown operator from the error and the false result.
  if (!EncodeCompareOperator(state, op)) {
    ReportError(state, FormatText("непонятный оператор %s в логическом выражении", Cp1251ToUtf8(op).c_str()));
    return false;
  }
  return true;
}

// For elements addressed by a one-byte number in A: loops, keys and outputs.
bool EncodeParameterComparison(CompilerState& state, Opcode push, const VocabularyEntry& constant, Opcode query,
                               std::int32_t number, std::string_view op) {
  return EncodeComparison(
      state, push, constant, query, [&](CommandRecordRef& r) { r.SetA(static_cast<std::uint8_t>(number)); }, op);
}

// For elements addressed by a 16-bit number in W1: flags and timers. A number such as 300 is kept
// whole here, where A would hold only 44.
bool EncodeVariableComparison(CompilerState& state, Opcode push, const VocabularyEntry& constant, Opcode query,
                              std::int32_t number, std::string_view op) {
  return EncodeComparison(
      state, push, constant, query, [&](CommandRecordRef& r) { r.SetW1(static_cast<std::uint16_t>(number)); }, op);
}

void ReportIncompatibleConstant(CompilerState& state, const VocabularyEntry& constant, std::string_view keyword) {
  ReportError(state, FormatText("не совместимые тип операнда %s и команды %s", Cp1251ToUtf8(constant.code).c_str(),
                                Cp1251ToUtf8(keyword).c_str()));
}

}  // namespace

bool AssignmentAccepts(const DeclaredElement& element, std::int32_t group) {
  switch (element.type) {
    case kSavedFlag:
      return group == kGroupFlagValue;
    case kFlag:
      // No command sets a flag parameter: SetLocalFlag with its number would
      // change whichever local flag happens to share it.
      return group == kGroupFlagValue && !element.isParameter;
    case kTimer:
      // Only the off group can be assigned to a timer, although a comparison takes the on group
      // too.
      return group == kGroupTimerOff;
    case kOutput:
      return group == kGroupOutputState;
    default:
      return false;
  }
}

bool ComparisonAccepts(const DeclaredElement& element, int kind, std::int32_t group) {
  const bool current = kind == kCompareValue;
  // Loops, keys and outputs can be compared by their previous state as well as the current one;
  // flags and timers only by the current one.
  const bool currentOrPrevious = current || kind == kComparePrevious;
  switch (element.type) {
    case kSavedFlag:
    case kFlag:
      return current && group == kGroupFlagValue;
    case kTimer:
      return current && (group == kGroupTimerOn || group == kGroupTimerOff);
    case kLoop:
      return currentOrPrevious && group == kGroupLoopState;
    case kKey:
      return currentOrPrevious && group == kGroupKeyState;
    case kOutput:
      // For an output the kind and the group have to agree pairwise: a sound constant goes only
      // with kCompareSound, so comparing the plain value of an output with it is refused.
      return (currentOrPrevious && group == kGroupOutputCondition) ||
             (kind == kCompareSound && group == kGroupVkSound) ||
             (kind == kCompareSelected && group == kGroupSelectedOutput);
    default:
      return false;
  }
}

// Writes one command once AssignmentAccepts has passed the pair. The switch relies on that check:
// types it refuses never get as far as the default branch, which may therefore treat its element
// as an output.
bool ControlPrivate(CompilerState& state, const DeclaredElement& element, const VocabularyEntry& constant) {
  if (!AssignmentAccepts(element, constant.group)) {
    ReportError(state, FormatText("не допустимая операция <%s = %s;>", Cp1251ToUtf8(element.name).c_str(),
                                  Cp1251ToUtf8(constant.code).c_str()));
    return false;
  }
  const auto number = static_cast<std::uint16_t>(element.number);
  const auto value = static_cast<std::uint8_t>(constant.value);
  // The three flag commands share one layout, the element's number in W1 and the new value in C.
  auto set = [&](Opcode opcode) {
    CommandRecordRef r = BeginCommand(state, opcode);
    r.SetW1(number);
    r.SetC(value);
    return AdvanceCommand(state);
  };
  switch (element.type) {
    case kSavedFlag:
      return set(Opcode::SetSavedFlag);
    case kFlag:
      // Function number 0 marks a global element, any other the function that declared it. Flag
      // parameters have been refused above, so SetLocalFlag gets only flags declared as local
      // ones.
      return set(element.functionNumber == 0 ? Opcode::SetGlobalFlag : Opcode::SetLocalFlag);
    case kTimer: {
      CommandRecordRef r =
          BeginCommand(state, element.functionNumber == 0 ? Opcode::SetGlobalTimer : Opcode::SetLocalTimer);
      r.SetW1(number);
      // The constant's value is not used: the check lets only the off group through, and W2 is
      // written as 0.
      r.SetW2(0);
      return AdvanceCommand(state);
    }
    default: {  // an output, the one kind left
      CommandRecordRef r = BeginCommand(state, Opcode::SetOutParam);
      // Outputs use a different layout from the flags: number in A and value in B, one byte each.
      r.SetA(static_cast<std::uint8_t>(element.number));
      r.SetB(value);
      return AdvanceCommand(state);
    }
  }
}

// ComparisonAccepts runs first, and the switch below depends on it: a kind that does not suit the
// element's type never reaches the encoders, so the branches need no test of their own.
bool CompareControl(CompilerState& state, std::string_view /*keyword*/, const DeclaredElement& element,
                    std::string_view op, const VocabularyEntry& constant, int kind) {
  if (!ComparisonAccepts(element, kind, constant.group)) {
    ReportError(state, FormatText("не совместимые типы операндов %s и %s  в логическом выражении",
                                  Cp1251ToUtf8(element.name).c_str(), Cp1251ToUtf8(constant.code).c_str()));
    return false;
  }
  const std::int32_t number = element.number;
  const bool current = kind == kCompareValue;
  switch (element.type) {
    case kSavedFlag:
      return EncodeVariableComparison(state, Opcode::FlagConst, constant, Opcode::SavedFlagValue, number, op);
    case kFlag: {
      // isParameter has to be asked before the function number, which tells only global from local
      // and would send a parameter to one of those two queries.
      const Opcode query = element.isParameter ? Opcode::ParamFlagValue
                           : element.functionNumber == 0   ? Opcode::GlobalFlagValue
                                                            : Opcode::LocalFlagValue;
      return EncodeVariableComparison(state, Opcode::FlagConst, constant, query, number, op);
    }
    case kTimer: {
      // The on and off constants belong to two groups but are pushed with the same TimerConst, so
      // one state query serves both.
      const Opcode query = element.functionNumber == 0 ? Opcode::GlobalTimerState : Opcode::LocalTimerState;
      return EncodeVariableComparison(state, Opcode::TimerConst, constant, query, number, op);
    }
    case kLoop:
      // Only the value and previous kinds get this far for a loop, so "not current" means
      // previous.
      return EncodeParameterComparison(state, Opcode::ShlStateConst, constant,
                                       current ? Opcode::ShlParamState : Opcode::ShlParamPrevState, number, op);
    case kKey:
      return EncodeParameterComparison(state, Opcode::KeyStateConst, constant,
                                       current ? Opcode::KeyParamState : Opcode::KeyParamPrevState, number, op);
    default:  // an output, the one kind left
      // Sound and Selected have to be taken out first; after them only the current and the
      // previous state remain.
      if (kind == kCompareSound)
        return EncodeParameterComparison(state, Opcode::VkSoundConst, constant, Opcode::OutParamSoundState, number,
                                         op);
      if (kind == kCompareSelected)
        return EncodeParameterComparison(state, Opcode::OutSelectedConst, constant, Opcode::OutParamSelectedState,
                                         number, op);
      return EncodeParameterComparison(state, Opcode::OutStateConst, constant,
                                       current ? Opcode::OutParamState : Opcode::OutParamPrevState, number, op);
  }
}

// Checks the numbers against the query's row, then the constant's group, then encodes. One-number
// wrappers pass 0 as second.
bool DeviceStateCompare(CompilerState& state, DeviceQuery query, std::string_view keyword, std::uint32_t first,
                        std::uint32_t second, std::string_view op, const VocabularyEntry& constant) {
  const DeviceQueryRow& row = kDeviceQueries[static_cast<std::size_t>(query)];
  const bool twoNumbers = row.secondLimit != 0;
  // Comes before the checks, so the warning is given even when the statement is refused
  // afterwards.
  WarnNotSimulatable(state, keyword);
  // The numbers are unsigned, so an upper bound is the whole range check. The message depends on
  // whether the command has a second parameter to tell this one from.
  if (first >= row.firstLimit) {
    if (twoNumbers) {
      ReportFirstParameterTooLarge(state, keyword);
    } else {
      ReportError(state, FormatText("в команде %s параметр превышает максимально допустимое значение",
                                    Cp1251ToUtf8(keyword).c_str()));
    }
    return false;
  }
  // Without the twoNumbers test a one-number query would always fail here, since any second number
  // is at least its limit of 0.
  if (twoNumbers && second >= row.secondLimit) {
    ReportError(state, FormatText("в команде %s параметр №2 превышает максимально допустимое значение",
                                  Cp1251ToUtf8(keyword).c_str()));
    return false;
  }
  if (constant.group != row.group) {
    ReportIncompatibleConstant(state, constant, keyword);
    return false;
  }
  auto fill = [&](CommandRecordRef& r) {
    switch (row.layout) {
      case kUnitIndex:
        r.SetA(static_cast<std::uint8_t>(first));
        r.SetB(static_cast<std::uint8_t>(second));
        break;
      case kCircuit:
        // Four values of second go to each value of first: 2 and 3 give 4 * 2 + 3 = 11, and 3 and
        // 0 give 12. Two pairs stay distinct as long as second is below 4.
        r.SetA(static_cast<std::uint8_t>(4 * first + second));
        break;
      case kByte:
        r.SetA(static_cast<std::uint8_t>(first));
        break;
      case kLong:
        // L takes the number without narrowing, unlike the byte operands above.
        r.SetL(first);
        break;
    }
  };
  return EncodeComparison(state, row.push, constant, row.query, fill, op);
}

namespace {

// Shared body of KeyTypeCompare and OutTypeCompare. The parameter's type is checked before the
// constant's group, so when both are wrong only the parameter is reported.
bool ParameterTypeCompare(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter,
                          std::string_view op, const VocabularyEntry& constant, std::int32_t type,
                          std::int32_t group, Opcode push, Opcode query) {
  if (parameter.type != type) {
    ReportWrongParameterType(state, keyword, parameter.name);
    return false;
  }
  if (constant.group != group) {
    ReportIncompatibleConstant(state, constant, keyword);
    return false;
  }
  return EncodeParameterComparison(state, push, constant, query, parameter.number, op);
}

}  // namespace

bool KeyTypeCompare(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter,
                    std::string_view op, const VocabularyEntry& constant) {
  return ParameterTypeCompare(state, keyword, parameter, op, constant, kKey, kGroupKeyType, Opcode::KeyTypeConst,
                              Opcode::KeyType);
}

bool OutTypeCompare(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter,
                    std::string_view op, const VocabularyEntry& constant) {
  return ParameterTypeCompare(state, keyword, parameter, op, constant, kOutput, kGroupOutputType, Opcode::OutTypeConst,
                              Opcode::OutType);
}

// Both the flag and the value arrive as vocabulary entries, and only their groups tell them apart.
// The flag's entry supplies the number for W1, the value's entry the pushed constant.
bool GetCurrentRayFlagStateCompare(CompilerState& state, std::string_view keyword, const VocabularyEntry& flag,
                                   std::string_view op, const VocabularyEntry& value) {
  if (flag.group != kGroupRayFlag) {
    ReportError(state, FormatText("неверное имя флага в параметре команды %s", Cp1251ToUtf8(keyword).c_str()));
    return false;
  }
  if (value.group != kGroupFlagValue) {
    ReportIncompatibleConstant(state, value, keyword);
    return false;
  }
  return EncodeVariableComparison(state, Opcode::FlagConst, value, Opcode::GetCurrentRayFlagState, flag.value, op);
}

bool GetDirectRayFlagState(CompilerState& state, std::string_view keyword, std::uint32_t ray,
                           const VocabularyEntry& flag, std::string_view op, const VocabularyEntry& value) {
  if (ray >= kRayCount) {
    ReportFirstParameterTooLarge(state, keyword);
    return false;
  }
  if (flag.group != kGroupRayFlag) {
    ReportError(state, FormatText("неверное имя флага в параметре №2 команды %s", Cp1251ToUtf8(keyword).c_str()));
    return false;
  }
  if (value.group != kGroupFlagValue) {
    ReportIncompatibleConstant(state, value, keyword);
    return false;
  }
  // The query needs two operands of different width, which neither of the ready-made encoders
  // fills: the flag's number in W1 and the ray in D.
  auto fill = [&](CommandRecordRef& r) {
    r.SetW1(static_cast<std::uint16_t>(flag.value));
    r.SetD(static_cast<std::uint8_t>(ray));
  };
  return EncodeComparison(state, Opcode::FlagConst, value, Opcode::GetDirectRayFlagState, fill, op);
}

bool EncodeCompareOperator(CompilerState& state, std::string_view op) {
  // Keeps the count of stack cells in step with the commands. In a condition of two comparisons
  // joined by AND, the first leaves one value, the second needs 1 + 2 = 3 cells and leaves two
  // values, and AND brings them back to one.
  NoteComparisonOperands(state);
  Opcode opcode;
  if (op == "==") {
    opcode = Opcode::EqualOperation;
  } else if (op == "!=") {
    opcode = Opcode::NotEqualOperation;
  } else {
    return false;
  }
  BeginCommand(state, opcode);
  AdvanceCommand(state);
  return true;
}

void WarnNotSimulatable(CompilerState& state, std::string_view keyword) {
  if (!state.forSimulation) return;
  // Only cleared here, never set again, so a single such command marks the whole compilation while
  // encoding goes on.
  state.simulatableFlag = false;
  ReportWarning(state, FormatText("симуляция команды %s не возможна", Cp1251ToUtf8(keyword).c_str()));
}

}  // namespace t16::codegen
