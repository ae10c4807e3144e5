// Declared elements: the element list and the function list, with the
// declaration context that numbers them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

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

// Begins a function: name is the ray function's name or the keyword text of
// Before or After; kind is a FunctionKind.
void FunctionControl(CompilerState& state, std::string_view name, int kind);

}  // namespace t16
