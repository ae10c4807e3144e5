// Declared elements: the element list and the function list, with the
// declaration context that numbers them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Positions in a list of the elements of each name, oldest first, so that a
// lookup visits only the elements of its name. It covers the list's first
// `covered` elements; a lookup brings it up to date when the list has grown
// by other means than PutElementToTable (tests, the loader's own lists).
struct NameIndex {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::vector<std::size_t>, Hash, std::equal_to<>> positions;
  std::size_t covered = 0;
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
