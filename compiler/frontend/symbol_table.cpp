#include "symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "compiler_state.h"
#include "cp1251.h"
#include "diagnostics.h"

namespace t16 {
namespace {

// A list with its index.
struct IndexedList {
  const std::deque<DatasType>& elements;
  NameIndex& index;
  SymbolList kind;
};

IndexedList Indexed(const CompilerState& state, SymbolList list) {
  const SymbolTables& symbols = state.symbols;
  if (list == SymbolList::kElements) return {symbols.elements, symbols.elementIndex, list};
  return {symbols.functions, symbols.functionIndex, list};
}

// What an index is first given: the links of the largest program, and the
// slots of one whose functions reuse their names, as programs do, so that
// neither moves; a function list stays small.
struct IndexCapacity {
  std::size_t slots;
  std::size_t links;
};
constexpr IndexCapacity kElementIndexCapacity{512, 1024};
constexpr IndexCapacity kFunctionIndexCapacity{32, 16};

// A name as a lookup hashes and compares it; the lexer makes the key of a
// name it reads once, for the vocabulary and for this table.
using Key = NameKey;

inline Key KeyOf(std::string_view name) { return KeyOfName(name); }

using symbol_index::FirstSlot;
using symbol_index::IsNamed;
using symbol_index::LastOf;
using symbol_index::NextSlot;

// Where a name is in an index: its slot, or the free slot where it would go,
// and the newest element of the name (nullptr for a free slot).
struct Place {
  std::size_t slot;
  const DatasType* newest;
};
constexpr std::size_t kStale = static_cast<std::size_t>(-1);

// The probe from slot `at` on, past other names of the same hash. kStale
// when a slot's element no longer has the name it was indexed by: the list
// was replaced behind the index's back. Like the other rare paths it takes
// the state, not the lookup's own values, so that a lookup keeps those in
// registers.
[[gnu::noinline]] Place ProbeOn(const CompilerState& state, SymbolList kind, std::string_view name, std::size_t at) {
  const IndexedList list = Indexed(state, kind);
  const Key key = KeyOf(name);
  const std::vector<NameIndex::Slot>& slotTable = list.index.slotTable;
  for (;; at = NextSlot(list.index, at)) {
    if (slotTable[at].newest == 0) return {at, nullptr};
    if (slotTable[at].hash != key.hash) continue;
    const DatasType& newest = list.elements[slotTable[at].newest - 1];
    if (IsNamed(newest, key)) return {at, &newest};
    if (KeyOf(newest.name).hash != key.hash) return {kStale, nullptr};
  }
}

// The same as ProbeOn from the name's first slot, with the common case, a
// slot of that hash holding that name, kept short.
[[gnu::always_inline]] inline Place FindPlace(const CompilerState& state, const IndexedList& list, const Key& key) {
  const std::vector<NameIndex::Slot>& slotTable = list.index.slotTable;
  std::size_t at = FirstSlot(list.index, key.hash);
  while (slotTable[at].newest != 0 && slotTable[at].hash != key.hash) at = NextSlot(list.index, at);
  if (slotTable[at].newest == 0) return {at, nullptr};
  const DatasType& newest = list.elements[slotTable[at].newest - 1];
  if (IsNamed(newest, key)) return {at, &newest};
  return ProbeOn(state, list.kind, key.name, at);
}

std::size_t FreeSlot(const NameIndex& index, std::uint32_t hash) {
  std::size_t at = FirstSlot(index, hash);
  while (index.slotTable[at].newest != 0) at = NextSlot(index, at);
  return at;
}

void SizeSlots(NameIndex& index, std::size_t count) {
  index.slotTable.resize(count);
  index.slotShift = 32 - std::countr_zero(count);
}

[[gnu::noinline]] void DoubleSlots(NameIndex& index) {
  std::vector<NameIndex::Slot> old;
  old.swap(index.slotTable);
  SizeSlots(index, old.size() * 2);
  for (const NameIndex::Slot& slot : old) {
    if (slot.newest != 0) index.slotTable[FreeSlot(index, slot.hash)] = slot;
  }
}

// Links the element after the covered ones, of that hash, into the index;
// slot is FindPlace's answer for its name, found before it was covered.
// Inline: every declaration links its element.
[[gnu::always_inline]] inline void Append(NameIndex& index, std::size_t slot, std::uint32_t hash, const DatasType& element) {
  const auto position = static_cast<std::uint32_t>(index.links.size());
  if (index.slotTable[slot].newest == 0) {
    if (2 * (index.names + 1) > index.slotTable.size()) {
      DoubleSlots(index);
      slot = FreeSlot(index, hash);
    }
    ++index.names;
    index.slotTable[slot].hash = hash;
  }
  if (!index.links.empty() && element.local < index.links.back().local) index.localsInOrder = false;
  NameIndex::Slot& named = index.slotTable[slot];
  index.links.push_back({named.newest, element.local});
  named.newest = position + 1;
  if (element.local == 0) named.newestGlobal = position + 1;
  index.last = &element;
}

void Clear(NameIndex& index) {
  std::fill(index.slotTable.begin(), index.slotTable.end(), NameIndex::Slot{});
  index.links.clear();
  index.names = 0;
  index.last = nullptr;
  index.localsInOrder = true;
}

// Indexes the elements listed since the index last saw the list, afresh
// when the list was shortened or replaced.
[[gnu::noinline]] void Resync(const CompilerState& state, SymbolList kind) {
  const IndexedList list = Indexed(state, kind);
  NameIndex& index = list.index;
  if (index.slotTable.empty()) {
    const IndexCapacity capacity =
        list.kind == SymbolList::kElements ? kElementIndexCapacity : kFunctionIndexCapacity;
    SizeSlots(index, capacity.slots);
    index.links.reserve(capacity.links);
  }
  // Growth alone moves the last element; an equal or shorter list is another.
  if (index.links.size() >= list.elements.size()) Clear(index);
  while (index.links.size() < list.elements.size()) {
    const DatasType& element = list.elements[index.links.size()];
    const Key key = KeyOf(element.name);
    const std::size_t slot = FindPlace(state, list, key).slot;
    if (slot == kStale) {
      Clear(index);
      continue;
    }
    Append(index, slot, key.hash, element);
  }
}

[[gnu::noinline]] Place PlaceAfresh(const CompilerState& state, SymbolList kind, std::string_view name) {
  const IndexedList list = Indexed(state, kind);
  Clear(list.index);
  Resync(state, kind);
  return FindPlace(state, list, KeyOf(name));
}

// The place of the name in the list's index, brought up to date first.
[[gnu::always_inline]] inline Place PlaceOf(const CompilerState& state, const IndexedList& list, const Key& key) {
  if (list.index.slotTable.empty() || LastOf(list.elements) != list.index.last) Resync(state, list.kind);
  const Place place = FindPlace(state, list, key);
  return place.slot == kStale ? PlaceAfresh(state, list.kind, key.name) : place;
}

// What a name's elements hold for one function, judged from the newest alone
// where the order of the list allows.
enum class Own { kNewest, kNone, kUnknown };

Own OwnByNewest(const IndexedList& list, const Place& place, std::int32_t function) {
  const std::int32_t newest = list.index.links[list.index.slotTable[place.slot].newest - 1].local;
  if (newest == function) return Own::kNewest;
  // In order, every older element of the name is no more local than the newest.
  if (list.index.localsInOrder && newest < function) return Own::kNone;
  return Own::kUnknown;
}

// Position + 1 of the function's own newest element of the place's name, 0
// for none.
std::uint32_t OwnPosition(const IndexedList& list, const Place& place, std::int32_t function) {
  const std::vector<NameIndex::Link>& links = list.index.links;
  std::uint32_t at = list.index.slotTable[place.slot].newest;
  while (at != 0 && links[at - 1].local != function) at = links[at - 1].previous;
  return at;
}

bool IsRedefinition(const IndexedList& list, const Place& place, std::int32_t function) {
  if (place.newest == nullptr || list.kind == SymbolList::kFunctions) return place.newest != nullptr;
  switch (OwnByNewest(list, place, function)) {
    case Own::kNewest:
      return true;
    case Own::kNone:
      return false;
    case Own::kUnknown:
      break;
  }
  return OwnPosition(list, place, function) != 0;
}

// The function's own element of the place's name, newest first; failing that
// the newest global one.
const DatasType* OwnOrGlobal(const IndexedList& list, const Place& place, std::int32_t function) {
  const NameIndex::Slot& slot = list.index.slotTable[place.slot];
  std::uint32_t at = 0;
  switch (OwnByNewest(list, place, function)) {
    case Own::kNewest:
      return place.newest;
    case Own::kNone:
      break;
    case Own::kUnknown:
      at = OwnPosition(list, place, function);
      break;
  }
  if (at == 0) at = slot.newestGlobal;
  if (at == 0) return nullptr;
  // The newest is at hand; any other is looked up in the list.
  return at == slot.newest ? place.newest : &list.elements[at - 1];
}

std::string Utf8(std::string_view name) { return Cp1251ToUtf8(name); }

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
  const IndexedList indexed = Indexed(state, list);
  const DeclarationContext& context = state.symbols.context;
  const Key key = KeyOf(name);
  const Place place = PlaceOf(state, indexed, key);
  if (IsRedefinition(indexed, place, context.currentFunctionNumber)) {
    ReportError(state, FormatText("элемент '%s' переопределен", Utf8(name).c_str()));
    return nullptr;
  }
  std::deque<DatasType>& elements = list == SymbolList::kElements ? state.symbols.elements : state.symbols.functions;
  DatasType& element = elements.emplace_back();
  // Appended to the new element's empty name: no overlap to allow for.
  element.name.append(name);
  element.type = context.currentDeclarationType;
  element.local = context.currentFunctionNumber;
  element.fItIsParameter = isParameter;
  element.fnumber = context.currentFunctionNumber == 0 ? -1 : context.rayFunctionCount;
  Append(indexed.index, place.slot, key.hash, element);
  element.number = TakeNumber(state, element);
  return &element;
}

const DatasType* FindElement(const CompilerState& state, SymbolList list, std::string_view name) {
  return FindElement(state, list, KeyOf(name));
}

namespace {

[[gnu::noinline]] const DatasType* FindFully(const CompilerState& state, SymbolList list, const NameKey& key) {
  const IndexedList indexed = Indexed(state, list);
  const Place place = PlaceOf(state, indexed, key);
  if (place.newest == nullptr || list == SymbolList::kFunctions) return place.newest;
  return OwnOrGlobal(indexed, place, state.symbols.context.currentFunctionNumber);
}

}  // namespace

const DatasType* FindElement(const CompilerState& state, SymbolList list, const NameKey& key) {
  if (list == SymbolList::kElements) {
    if (const QuickAnswer answer = FindElementQuickly(state.symbols, key); answer.known) return answer.element;
  }
  return FindFully(state, list, key);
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
