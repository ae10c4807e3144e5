// Assignments of a named constant to an element and the comparisons that
// stand in IF conditions: the checks that decide whether the combination
// makes sense and the encoders that write its commands.
//
// For the grammar: these live in t16::codegen because several of them carry
// the same names as opcodes of the command set (GetDirectRayFlagState), which
// are enumerators of t16; call them qualified, codegen::CompareControl(...).
// Keyword, operator and spelling texts are the Windows-1251 bytes of the
// source; numbers are the NUMBER token's value. Each returns whether the
// statement's commands were written.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

struct VocabularyEntry;
struct DeclaredElement;

namespace codegen {

// What a comparison reads from its element (rules 59..68).
enum CompareKind : int {
  kCompareValue = 0,     // element == constant
  kComparePrevious = 1,  // Previous(parameter)
  kCompareSound = 2,     // Sound(parameter)
  kCompareSelected = 3,  // Selected(parameter)
};

// The constants of a group that an element takes: in `element = constant;`,
// and in a comparison of the given CompareKind. The one rule of which states
// go with which kind of element, for the checks below and for the editor's
// completion alike.
bool AssignmentAccepts(const DeclaredElement& element, std::int32_t group);
bool ComparisonAccepts(const DeclaredElement& element, int kind, std::int32_t group);

// element = constant;  (rules 17, 18)
bool ControlPrivate(CompilerState& state, const DeclaredElement& element, const VocabularyEntry& constant);

// element op constant, or Previous/Sound/Selected(parameter) op constant.
// The keyword is not used; pass an empty text for rules 59..62.
bool CompareControl(CompilerState& state, std::string_view keyword, const DeclaredElement& element, std::string_view op,
                    const VocabularyEntry& constant, int kind);

// The device-state queries, ShlKM2CurrentState(u.l) == constant and its 25
// relatives. One table drives them (device_queries.def); the named wrappers
// below are what the grammar's rules call.
enum class DeviceQuery : std::uint8_t {
#define T16_QUERY_N_N(name, ...) name,
#define T16_QUERY_N(name, ...) name,
#include "compiler/codegen/device_queries.def"
};

bool DeviceStateCompare(CompilerState& state, DeviceQuery query, std::string_view keyword, std::uint32_t first,
                        std::uint32_t second, std::string_view op, const VocabularyEntry& constant);

#define T16_QUERY_N_N(name, ...)                                                                          \
  inline bool name##Compare(CompilerState& state, std::string_view keyword, std::uint32_t first,          \
                            std::uint32_t second, std::string_view op, const VocabularyEntry& constant) { \
    return DeviceStateCompare(state, DeviceQuery::name, keyword, first, second, op, constant);            \
  }
#define T16_QUERY_N(name, ...)                                                                            \
  inline bool name##Compare(CompilerState& state, std::string_view keyword, std::uint32_t number,         \
                            std::string_view op, const VocabularyEntry& constant) {                    \
    return DeviceStateCompare(state, DeviceQuery::name, keyword, number, 0, op, constant);                \
  }
#include "compiler/codegen/device_queries.def"

// KeyType(parameter) op constant, OutType(parameter) op constant.
bool KeyTypeCompare(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter, std::string_view op,
                    const VocabularyEntry& constant);
bool OutTypeCompare(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter, std::string_view op,
                    const VocabularyEntry& constant);

// GetCurrentRayFlagState(flag) op value.
bool GetCurrentRayFlagStateCompare(CompilerState& state, std::string_view keyword, const VocabularyEntry& flag,
                                   std::string_view op, const VocabularyEntry& value);
// GetDirectRayFlagState(ray, flag) op value.
bool GetDirectRayFlagState(CompilerState& state, std::string_view keyword, std::uint32_t ray,
                           const VocabularyEntry& flag, std::string_view op, const VocabularyEntry& value);

// "==" writes EqualOperation, "!=" NotEqualOperation; anything else writes
// nothing and returns false.
bool EncodeCompareOperator(CompilerState& state, std::string_view op);

// A command that addresses a device by its numbers cannot run in the
// simulator: when compiling for it, warn and mark the compilation.
void WarnNotSimulatable(CompilerState& state, std::string_view keyword);

}  // namespace codegen
}  // namespace t16
