// Declared elements: the element list and the function list, with the
// declaration context that numbers them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/vocabulary.h"

namespace t16 {

struct CompilerState;

// Kinds of element (DeclaredElement::type), as the current declaration type sets them.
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

struct DeclaredElement {
  std::int32_t functionNumber = 0;     // of the declaring function, 0 outside any
  std::int32_t type = 0;               // ElementType
  std::uint8_t isParameter = 0;        // a parameter of a ray function
  std::string name;                    // Windows-1251 bytes
  std::int32_t number = 0;             // index within its kind and scope
  std::int32_t rayFunctionIndex = -1;  // of the ray function being compiled, -1 outside any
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

// A list of declared elements in the order of their declarations, with an
// index from each name to the positions of its elements. Elements are only
// ever appended, through Add, so that the index always covers the whole list;
// a deque keeps every element where it is while the list grows, as token
// values, the code generator and the simulator's loader hold pointers to
// them.
class ElementList {
 public:
  const DeclaredElement& Add(DeclaredElement element);

  // The positions of the elements named name, oldest first; empty for none.
  std::span<const std::size_t> PositionsOf(std::string_view name) const;

  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  const DeclaredElement& operator[](std::size_t position) const { return elements_[position]; }
  const DeclaredElement& front() const { return elements_.front(); }
  const DeclaredElement& back() const { return elements_.back(); }
  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }
  auto rbegin() const { return elements_.rbegin(); }
  auto rend() const { return elements_.rend(); }

 private:
  std::deque<DeclaredElement> elements_;
  std::map<std::string, std::vector<std::size_t>, std::less<>> positions_;
};

struct SymbolTables {
  ElementList elements;
  ElementList functions;
  DeclarationContext context;
};

enum class SymbolList { kElements, kFunctions };

// "элемент 'NAME' переопределен": a name declared again, as the symbol table
// finds it and as the parser's syntax error names a known element.
void ReportRedefinition(CompilerState& state, std::string_view name);

// Stores a new element of the current declaration type and numbers it,
// reporting redefinitions and the limits. Returns the stored element, or
// nullptr for a redefinition (which stores nothing).
const DeclaredElement* PutElementToTable(CompilerState& state, SymbolList list, std::string_view name,
                                   std::uint8_t isParameter);

// The element of that name visible in the current function (its own newest,
// then the newest global one), or nullptr; in the function list, the newest
// function of that name.
const DeclaredElement* FindElement(const CompilerState& state, SymbolList list, std::string_view name);

// Begins a function: name is the ray function's name or the keyword text of
// Before or After; kind is a FunctionKind.
void FunctionControl(CompilerState& state, std::string_view name, int kind);

}  // namespace t16
