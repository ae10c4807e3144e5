#include "symbol_table.h"

#include <algorithm>

#include "compiler_state.h"
#include "cp1251.h"
#include "diagnostics.h"

namespace t16 {
namespace {

std::deque<DatasType>& ListOf(CompilerState& state, SymbolList list) {
  return list == SymbolList::kElements ? state.symbols.elements : state.symbols.functions;
}
const std::deque<DatasType>& ListOf(const CompilerState& state, SymbolList list) {
  return list == SymbolList::kElements ? state.symbols.elements : state.symbols.functions;
}

NameIndex& IndexOf(const CompilerState& state, SymbolList list) {
  return list == SymbolList::kElements ? state.symbols.elementIndex : state.symbols.functionIndex;
}

void Cover(NameIndex& index, const std::deque<DatasType>& list) {
  for (; index.covered < list.size(); ++index.covered) {
    index.positions[list[index.covered].name].push_back(index.covered);
  }
}

// The positions of the elements of that name, oldest first; the index is
// brought up to date with the list first.
const std::vector<std::size_t>* PositionsOf(const CompilerState& state, SymbolList list, std::string_view name) {
  const auto& elements = ListOf(state, list);
  NameIndex& index = IndexOf(state, list);
  if (index.covered > elements.size()) index = NameIndex{};
  Cover(index, elements);
  const auto hit = index.positions.find(name);
  if (hit == index.positions.end()) return nullptr;
  // A list replaced behind the index's back: index it afresh.
  if (elements[hit->second.back()].name != name) {
    index = NameIndex{};
    Cover(index, elements);
    return PositionsOf(state, list, name);
  }
  return &hit->second;
}

// Newest first, as the lists are walked, among the elements of that name.
template <typename Predicate>
const DatasType* FindNewest(const CompilerState& state, SymbolList list, std::string_view name, Predicate matches) {
  const std::vector<std::size_t>* positions = PositionsOf(state, list, name);
  if (positions == nullptr) return nullptr;
  const auto& elements = ListOf(state, list);
  for (auto position = positions->rbegin(); position != positions->rend(); ++position) {
    if (matches(elements[*position])) return &elements[*position];
  }
  return nullptr;
}

std::string Utf8(std::string_view name) { return Cp1251ToUtf8(name); }

bool IsRedefinition(const CompilerState& state, SymbolList list, std::string_view name) {
  const std::int32_t function = state.symbols.context.currentFunctionNumber;
  return FindNewest(state, list, name, [&](const DatasType& element) {
           return list == SymbolList::kFunctions || element.local == function;
         }) != nullptr;
}

// The next number of a counted kind; past the limit it is reported, and the
// element is still numbered so that later references resolve.
std::int32_t TakeCounted(CompilerState& state, std::uint8_t& counter, int limit, const char* message) {
  if (counter >= limit) ReportError(state, FormatText(message, limit));
  return counter++;
}

std::int32_t TakeSavedFlagNumber(CompilerState& state, std::string_view name) {
  DeclarationContext& context = state.symbols.context;
  const bool inRayFunction = context.currentFunctionNumber != 0 && context.currentFunctionKind == kRayFunction;
  if (!inRayFunction) {
    ReportError(state, FormatText("переменная <%s> типа \"Сохраняемый флаг\" должна объявляться в функции луча",
                                  Utf8(name).c_str()));
    return 0;
  }
  if (context.savedFlagCounter < kMaxSavedFlagsPerRayFunction) return context.savedFlagCounter++;
  ReportError(state, FormatText("колличество объявленых переменных типа \"Сохраняемый флаг\" не должно превышать %d",
                                kMaxSavedFlagsPerRayFunction));
  ReportError(state, FormatText("объявление переменной '%s' типа \"Сохраняемый флаг\" не уместно", Utf8(name).c_str()));
  return 0;
}

std::int32_t TakeNumber(CompilerState& state, const DatasType& element) {
  DeclarationContext& context = state.symbols.context;
  const bool global = context.currentFunctionNumber == 0;
  switch (element.type) {
    case kFlag:
      if (element.fItIsParameter) return context.parameterCounter;
      return TakeCounted(state, context.flagCounter, kMaxFlagsPerScope,
                         "Количество флагов превышает максимально допустимую величину %d");
    case kTimer:
      return TakeCounted(state, context.timerCounter, kMaxTimersPerScope,
                         "Количество переменных таймеров превышает максимально допустимую величину %d");
    case kLoop:
    case kKey:
    case kOutput:
    case kTime:
      return context.parameterCounter;
    case kMessage:
      if (!global) ReportError(state, FormatText("ошибка объявления сообщения <%s>", Utf8(element.name).c_str()));
      return context.messageCounter;
    case kEvent:
      if (!global) ReportError(state, FormatText("ошибка объявления события <%s>", Utf8(element.name).c_str()));
      return context.eventCounter;
    case kSavedFlag:
      return TakeSavedFlagNumber(state, element.name);
    default:
      return 0;
  }
}

}  // namespace

const DatasType* PutElementToTable(CompilerState& state, SymbolList list, std::string_view name,
                                   std::uint8_t isParameter) {
  if (IsRedefinition(state, list, name)) {
    ReportError(state, FormatText("элемент '%s' переопределен", Utf8(name).c_str()));
    return nullptr;
  }
  const DeclarationContext& context = state.symbols.context;
  DatasType& element = ListOf(state, list).emplace_back();
  element.name = std::string(name);
  element.type = context.currentDeclarationType;
  element.local = context.currentFunctionNumber;
  element.fItIsParameter = isParameter;
  element.fnumber = context.currentFunctionNumber == 0 ? -1 : context.rayFunctionCount;
  element.number = TakeNumber(state, element);
  return &element;
}

const DatasType* FindElement(const CompilerState& state, SymbolList list, std::string_view name) {
  const std::vector<std::size_t>* positions = PositionsOf(state, list, name);
  if (positions == nullptr) return nullptr;
  const auto& elements = ListOf(state, list);
  if (list == SymbolList::kFunctions) return &elements[positions->back()];
  // The function's own element, newest first; failing that the newest global.
  const std::int32_t function = state.symbols.context.currentFunctionNumber;
  const DatasType* global = nullptr;
  for (auto position = positions->rbegin(); position != positions->rend(); ++position) {
    const DatasType& element = elements[*position];
    if (element.local == function) return &element;
    if (element.local == 0 && global == nullptr) global = &element;
  }
  return global;
}

void FunctionControl(CompilerState& state, std::string_view name, int kind) {
  DeclarationContext& context = state.symbols.context;
  ++context.currentFunctionNumber;
  context.parameterCounter = 0;
  context.flagCounter = 0;
  context.timerCounter = 0;
  context.savedFlagCounter = 0;
  context.currentFunctionKind = static_cast<std::uint16_t>(kind);
  const auto reportSecond = [&](std::uint8_t& count) {
    if (++count > 1) ReportError(state, FormatText("функция '%s' уже определена", Utf8(name).c_str()));
  };
  switch (kind) {
    case kBeforeFunction:
      reportSecond(context.beforeCount);
      break;
    case kAfterFunction:
      reportSecond(context.afterCount);
      break;
    case kRayFunction:
      PutElementToTable(state, SymbolList::kFunctions, name, 0);
      if (context.rayFunctionCount >= kMaxRayFunctions) {
        ReportError(state, "количество объявленных функций луча превышает допустимое");
      }
      break;
    default:
      break;
  }
}

}  // namespace t16
