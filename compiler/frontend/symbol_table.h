// Declared elements: the element list and the function list, with the
// declaration context that numbers them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary.h"

namespace t16 {

struct CompilerState;

// Kinds of element (DatasType::type), as the current declaration type sets them.
enum ElementType : std::int32_t {
  kFunctionName = 0,
  kLoop = 1,       // SHL
  kKey = 2,        // KEY
  kOutput = 3,     // OUT
  kFlag = 4,       // FLAG
  kTime = 5,       // TIME
  kTimer = 10,     // TIMER
  kMessage = 11,   // MESSAGE
  kEvent = 12,     // EVENT
  kSavedFlag = 13  // SFLAG
};

// Kinds of function given to FunctionControl: the token codes of their heads.
enum FunctionKind : std::uint16_t { kRayFunction = 259, kBeforeFunction = 263, kAfterFunction = 264 };

inline constexpr int kMaxFlagsPerScope = 20;
inline constexpr int kMaxTimersPerScope = 20;
inline constexpr int kMaxSavedFlagsPerRayFunction = 2;
inline constexpr int kMaxParametersPerRayFunction = 40;
inline constexpr int kMaxRayFunctions = 10;

struct DatasType {
  std::int32_t local = 0;  // number of the declaring function, 0 outside any
  std::int32_t type = 0;   // ElementType
  std::uint8_t fItIsParameter = 0;
  std::string name;  // Windows-1251 bytes
  std::int32_t number = 0;   // index within its kind and scope
  std::int32_t fnumber = -1; // index of the ray function being compiled, -1 outside any
};

// The bookkeeping that begins each function and numbers its declarations.
struct DeclarationContext {
  std::uint8_t currentFunctionNumber = 0;
  std::uint16_t currentFunctionKind = 0;
  std::int32_t currentDeclarationType = 0;
  std::uint8_t flagCounter = 0;
  std::uint8_t timerCounter = 0;
  std::uint8_t savedFlagCounter = 0;
  std::uint8_t parameterCounter = 0;  // advanced by PutParameterData
  std::uint8_t messageCounter = 0;    // advanced by the message declarations
  std::uint8_t eventCounter = 0;      // advanced by the event declarations
  std::uint8_t beforeCount = 0;
  std::uint8_t afterCount = 0;
  std::uint8_t rayFunctionCount = 0;  // advanced when a ray function is closed
};

// The elements of each name in a list, newest first, found by a hash of the
// name: a slot holds the newest element of its name and the newest global
// one, and each element's link names the element of the same name before it.
// It covers the list's first links.size() elements; a lookup brings it up to
// date when the list has grown by other means than PutElementToTable (tests,
// the loader's own lists), and builds it afresh when the list was shortened
// or replaced. A link keeps its element's `local`, as listed elements are
// appended or replaced but never changed in place.
struct NameIndex {
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t newest = 0;        // position + 1 of the newest element of the name; 0 in a free slot
    std::uint32_t newestGlobal = 0;  // position + 1 of the newest one with local 0; 0 for none
  };
  struct Link {
    std::uint32_t previous = 0;  // position + 1 of the element of the same name before it; 0 for none
    std::int32_t local = 0;
  };
  std::vector<Slot> slotTable;  // a power of two of them, at most half in use; none before the first lookup
  std::vector<Link> links;  // one per covered element, in list order
  int slotShift = 32;       // a hash shifted right by it is its first slot
  std::size_t names = 0;    // slots in use
  // The last covered element: a list that grew has another last element.
  const DatasType* last = nullptr;
  // No covered element has a smaller `local` than one before it, as when each
  // was declared in its turn: then the newest element of a name tells whether
  // the current function has one.
  bool localsInOrder = true;
};

struct SymbolTables {
  // Newest element last; walks go from the back, newest first. A deque keeps
  // every element where it is while the lists grow, so token values, the
  // code generator and the simulator's loader may hold pointers to them.
  std::deque<DatasType> elements;
  std::deque<DatasType> functions;
  DeclarationContext context;
  mutable NameIndex elementIndex;
  mutable NameIndex functionIndex;
};

enum class SymbolList { kElements, kFunctions };

// Stores a new element of the current declaration type and numbers it,
// reporting redefinitions and the limits. Returns the stored element, or
// nullptr for a redefinition (which stores nothing).
const DatasType* PutElementToTable(CompilerState& state, SymbolList list, std::string_view name,
                                   std::uint8_t isParameter);

// The element of that name visible in the current function (its own first,
// then a global one), or nullptr.
const DatasType* FindElement(const CompilerState& state, SymbolList list, std::string_view name);
// The same by a name's key, as the lexer has it at hand.
const DatasType* FindElement(const CompilerState& state, SymbolList list, const NameKey& key);

namespace symbol_index {

[[gnu::always_inline]] inline bool IsNamed(const DatasType& element, const NameKey& key) {
  const std::string& listed = element.name;
  if (listed.size() != key.name.size()) return false;
  const std::uint64_t tail = listed.size() > 8 ? name_key::TailWord(listed) : name_key::ShortTail(listed.data(), listed.size());
  return SameText(key, listed.data(), tail);
}

inline std::size_t FirstSlot(const NameIndex& index, std::uint32_t hash) { return hash >> index.slotShift; }
inline std::size_t NextSlot(const NameIndex& index, std::size_t slot) { return (slot + 1) & (~0u >> index.slotShift); }

inline const DatasType* LastOf(const std::deque<DatasType>& list) { return list.empty() ? nullptr : &list.back(); }

}  // namespace symbol_index

// An element lookup's answer, when a lookup without a call could tell it.
struct QuickAnswer {
  bool known;
  const DatasType* element;
};

// The lexer looks up nearly every name it reads, and nearly always the index
// is up to date, the name's slot is the first of its hash, and the newest
// element of the name tells the answer: then FindElement's answer for the
// element list is found here, inline. Otherwise FindElement tells it.
[[gnu::always_inline]] inline QuickAnswer FindElementQuickly(const SymbolTables& symbols, const NameKey& key) {
  using namespace symbol_index;
  const NameIndex& index = symbols.elementIndex;
  if (index.slotTable.empty() || LastOf(symbols.elements) != index.last) return {false, nullptr};
  std::size_t at = FirstSlot(index, key.hash);
  while (index.slotTable[at].newest != 0 && index.slotTable[at].hash != key.hash) at = NextSlot(index, at);
  const NameIndex::Slot& slot = index.slotTable[at];
  if (slot.newest == 0) return {true, nullptr};
  const DatasType& newest = symbols.elements[slot.newest - 1];
  if (!IsNamed(newest, key)) return {false, nullptr};
  const std::int32_t function = symbols.context.currentFunctionNumber;
  const std::int32_t local = index.links[slot.newest - 1].local;
  if (local == function) return {true, &newest};
  // Out of order, or newer than the function, an older element may be its own.
  if (!index.localsInOrder || local > function) return {false, nullptr};
  if (slot.newestGlobal == 0) return {true, nullptr};
  return {true, slot.newestGlobal == slot.newest ? &newest : &symbols.elements[slot.newestGlobal - 1]};
}

// Begins a function: name is the ray function's name or the keyword text of
// Before or After; kind is a FunctionKind.
void FunctionControl(CompilerState& state, std::string_view name, int kind);

}  // namespace t16
