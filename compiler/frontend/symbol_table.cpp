/*
 * Records declared names in two append-only lists, elements and functions, and resolves a name to
 * what the current function can see. FunctionControl opens a function by raising its number and
 * clearing its counters; PutElementToTable then refuses a repeated name, has TakeNumber pick the
 * index and stores the element. All of this works on the one DeclarationContext in state, so
 * FunctionControl must run before a function's own declarations and lookups.
 */
#include "compiler/frontend/symbol_table.h"

#include <algorithm>
#include <utility>

#include "compiler/frontend/compiler_state.h"
#include "image/cp1251.h"
#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"

namespace t16 {
namespace {

const ElementList& ListOf(const CompilerState& state, SymbolList list) {
  return list == SymbolList::kElements ? state.symbols.elements : state.symbols.functions;
}

// The newest element of the name declared in function, or nullptr.
const DeclaredElement* NewestIn(const ElementList& list, std::string_view name, std::int32_t function) {
  // Positions run oldest first, so the walk goes backwards. With a name at position 3 outside
  // functions and at 7 in function 2, function 2 gets 7, number 0 passes over 7 to 3, and function
  // 1 gets nullptr.
  const std::span<const std::size_t> positions = list.PositionsOf(name);
  for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
    if (list[*at].functionNumber == function) return &list[*at];
  }
  return nullptr;
}

// A function's name is declared once in the whole program; an element's once
// in each function and once outside them.
bool IsRedefinition(const CompilerState& state, SymbolList list, std::string_view name) {
  const ElementList& listed = ListOf(state, list);
  if (list == SymbolList::kFunctions) return !listed.PositionsOf(name).empty();
  return NewestIn(listed, name, state.symbols.context.currentFunctionNumber) != nullptr;
}


// The next number of a counted kind; past the limit it is reported, and the
// element is still numbered so that later references resolve.
std::int32_t TakeCounted(CompilerState& state, std::uint8_t& counter, int limit, const char* message) {
  if (counter >= limit) ReportError(state, FormatText(message, limit));
  // The number is the count before the increment: with a limit of 20, elements get 0 to 19, and
  // the next one is reported and gets 20.
  return counter++;
}

std::int32_t TakeSavedFlagNumber(CompilerState& state, std::string_view name) {
  DeclarationContext& context = state.symbols.context;
  const bool inRayFunction = context.currentFunctionNumber != 0 && context.currentFunctionKind == kRayFunction;
  if (!inRayFunction) {
    ReportError(state, FormatText("переменная <%s> типа \"Сохраняемый флаг\" должна объявляться в функции луча",
                                  Cp1251ToUtf8(name).c_str()));
    return 0;
  }
  // Two saved flags fit, numbered 0 and 1; a third leaves the counter at 2, gives both errors
  // below and is still stored, with number 0.
  if (context.savedFlagCounter < kMaxSavedFlagsPerRayFunction) return context.savedFlagCounter++;
  ReportError(state, FormatText("колличество объявленых переменных типа \"Сохраняемый флаг\" не должно превышать %d",
                                kMaxSavedFlagsPerRayFunction));
  ReportError(
      state, FormatText("объявление переменной '%s' типа \"Сохраняемый флаг\" не уместно", Cp1251ToUtf8(name).c_str()));
  return 0;
}

std::int32_t TakeNumber(CompilerState& state, const DeclaredElement& element) {
  DeclarationContext& context = state.symbols.context;
  const bool global = context.currentFunctionNumber == 0;
  switch (element.type) {
    case kFlag:
      if (element.isParameter) return context.parameterCounter;
      return TakeCounted(state, context.flagCounter, kMaxFlagsPerScope,
                         "Количество флагов превышает максимально допустимую величину %d");
    case kTimer:
      return TakeCounted(state, context.timerCounter, kMaxTimersPerScope,
                         "Количество переменных таймеров превышает максимально допустимую величину %d");
    case kLoop:
    case kKey:
    case kOutput:
    case kTime:
      // Read but not advanced here, as are the message and event counters: two declarations
      // without an advance between them would get the same number.
      return context.parameterCounter;
    case kMessage:
      if (!global)
        ReportError(state, FormatText("ошибка объявления сообщения <%s>", Cp1251ToUtf8(element.name).c_str()));
      return context.messageCounter;
    case kEvent:
      if (!global) ReportError(state, FormatText("ошибка объявления события <%s>", Cp1251ToUtf8(element.name).c_str()));
      return context.eventCounter;
    case kSavedFlag:
      return TakeSavedFlagNumber(state, element.name);
    default:
      return 0;
  }
}

}  // namespace

const DeclaredElement& ElementList::Add(DeclaredElement element) {
  // The size before the append is the new element's position, and the name must be read as the key
  // before the move below takes it away.
  positions_[element.name].push_back(elements_.size());
  return elements_.emplace_back(std::move(element));
}

std::span<const std::size_t> ElementList::PositionsOf(std::string_view name) const {
  const auto found = positions_.find(name);
  if (found == positions_.end()) return {};
  // The span views the name's own vector, which a later Add of the same name may reallocate; use
  // it before adding.
  return found->second;
}

void ReportRedefinition(CompilerState& state, std::string_view name) {
  ReportError(state, FormatText("элемент '%s' переопределен", Cp1251ToUtf8(name).c_str()));
}

const DeclaredElement* PutElementToTable(CompilerState& state, SymbolList list, std::string_view name,
                                   std::uint8_t isParameter) {
  // Checked before numbering, so that a refused name uses up no number.
  if (IsRedefinition(state, list, name)) {
    ReportRedefinition(state, name);
    return nullptr;
  }
  const DeclarationContext& context = state.symbols.context;
  DeclaredElement element;
  element.name = name;
  element.type = context.currentDeclarationType;
  element.functionNumber = context.currentFunctionNumber;
  element.isParameter = isParameter;
  // Ray functions are counted when they close, so the count is the index of the one now open: 0 in
  // the first, 1 in the second.
  element.rayFunctionIndex = context.currentFunctionNumber == 0 ? -1 : context.rayFunctionCount;
  element.number = TakeNumber(state, element);
  ElementList& elements = list == SymbolList::kElements ? state.symbols.elements : state.symbols.functions;
  const DeclaredElement& stored = elements.Add(std::move(element));
  if (state.hooks.declared) state.hooks.declared(state, list, stored);
  return &stored;
}

const DeclaredElement* FindElement(const CompilerState& state, SymbolList list, std::string_view name) {
  const ElementList& listed = ListOf(state, list);
  if (list == SymbolList::kFunctions) {
    const std::span<const std::size_t> positions = listed.PositionsOf(name);
    return positions.empty() ? nullptr : &listed[positions.back()];
  }
  if (const DeclaredElement* own = NewestIn(listed, name, state.symbols.context.currentFunctionNumber)) return own;
  return NewestIn(listed, name, 0);
}

void FunctionControl(CompilerState& state, std::string_view name, int kind) {
  DeclarationContext& context = state.symbols.context;
  // Numbers start at 1, leaving 0 for declarations outside functions. The raise comes before the
  // ray function's name is stored, so that entry bears the new function's own number.
  ++context.currentFunctionNumber;
  context.parameterCounter = 0;
  context.flagCounter = 0;
  context.timerCounter = 0;
  context.savedFlagCounter = 0;
  context.currentFunctionKind = static_cast<std::uint16_t>(kind);
  const auto reportSecond = [&](std::uint8_t& count) {
    if (++count > 1) ReportError(state, FormatText("функция '%s' уже определена", Cp1251ToUtf8(name).c_str()));
  };
  switch (kind) {
    case kBeforeFunction:
      reportSecond(context.beforeCount);
      break;
    case kAfterFunction:
      reportSecond(context.afterCount);
      break;
    case kRayFunction:
      // The entry's type comes from currentDeclarationType, which is not set here; with
      // kFunctionName its number is 0. A repeated name is reported, and the function begins all
      // the same.
      PutElementToTable(state, SymbolList::kFunctions, name, 0);
      // The count covers closed ray functions, so the tenth opens at 9 and passes, while the
      // eleventh opens at 10 and is reported.
      if (context.rayFunctionCount >= kMaxRayFunctions) {
        ReportError(state, "количество объявленных функций луча превышает допустимое");
      }
      break;
    default:
      break;
  }
}

}  // namespace t16
