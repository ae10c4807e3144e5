// The panel's command set: opcodes 0..87 of the 8-byte command records, from
// the one list in opcodes.def.
#pragma once

#include <cstdint>
#include <string_view>

namespace t16 {

enum Opcode : std::uint32_t {
#define T16_OPCODE(number, name, shape) name = number,
#include "image/opcodes.def"
};

inline constexpr std::uint32_t kOpcodeCount = 0
#define T16_OPCODE(number, name, shape) +1
#include "image/opcodes.def"
    ;

// Which data bytes a command uses, and how.
enum class OperandShape : std::uint8_t {
  kNone,
  kSkip,  // W1 = the number of commands skipped
  kA,
  kAB,
  kABC,
  kABCD,
  kL,
  kW1,
  kW1W2,
  kW1C,
  kW1D,
  kW1CD,
};

// The opcode's name as the command set calls it; "?" outside 0..87.
std::string_view OpcodeName(std::uint32_t opcode);

// The opcode's operand shape; kNone outside 0..87.
OperandShape OpcodeOperands(std::uint32_t opcode);

}  // namespace t16
