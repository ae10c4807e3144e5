#include "image/opcodes.h"

#include <array>

namespace t16 {
namespace {

struct OpcodeRow {
  std::uint32_t number;
  std::string_view name;
  OperandShape operands;
};

constexpr std::array<OpcodeRow, kOpcodeCount> kOpcodes = {{
#define T16_OPCODE(number, name, shape) {number, #name, OperandShape::shape},
#include "image/opcodes.def"
}};

// The rows are looked up by number: a row out of order would name another command.
constexpr bool RowsInOrder() {
  for (std::uint32_t n = 0; n < kOpcodeCount; ++n) {
    if (kOpcodes[n].number != n) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "opcodes.def lists the opcodes by number, without gaps");

}  // namespace

std::string_view OpcodeName(std::uint32_t opcode) { return opcode < kOpcodeCount ? kOpcodes[opcode].name : "?"; }

OperandShape OpcodeOperands(std::uint32_t opcode) {
  return opcode < kOpcodeCount ? kOpcodes[opcode].operands : OperandShape::kNone;
}

}  // namespace t16
