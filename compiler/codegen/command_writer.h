// Writing command records into the command area of the image being compiled.
#pragma once

#include <cstdint>

#include "compiler_state.h"
#include "image_layout.h"

namespace t16 {

// One 8-byte command record being written: opcode, then data bytes A B C D
// (W1 = A,B and W2 = C,D little-endian, L = all four).
class CommandRecordRef {
 public:
  explicit CommandRecordRef(std::uint8_t* record) : record_(record) {}
  void SetOpcode(std::uint32_t opcode) { Put(0, opcode, 4); }
  void SetA(std::uint8_t v) { record_[4] = v; }
  void SetB(std::uint8_t v) { record_[5] = v; }
  void SetC(std::uint8_t v) { record_[6] = v; }
  void SetD(std::uint8_t v) { record_[7] = v; }
  void SetW1(std::uint16_t v) { Put(4, v, 2); }
  void SetW2(std::uint16_t v) { Put(6, v, 2); }
  void SetL(std::uint32_t v) { Put(4, v, 4); }

 private:
  void Put(int at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) record_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint8_t* record_;
};

// The record at index n of the command area. An index past the last record
// (a command the full area refused) gives a scratch record, so that writing
// or patching it never touches the image outside the command area.
// Every command is written through these, so the common case is inline and
// the full area's cases are calls.
CommandRecordRef OverflowRecord(CompilerState& state);
inline CommandRecordRef CommandAt(CompilerState& state, std::uint16_t n) {
  if (n > layout::LAST_COMMAND_INDEX) [[unlikely]]
    return OverflowRecord(state);
  return CommandRecordRef(&state.image.bytes[layout::CommandRecordOffset(n)]);
}

// Writes the opcode at currentCommandNumber and returns the record for its
// operands; the caller then calls AdvanceCommand.
inline CommandRecordRef BeginCommand(CompilerState& state, std::uint32_t opcode) {
  CommandRecordRef record = CommandAt(state, state.currentCommandNumber);
  record.SetOpcode(opcode);
  return record;
}

// Accepts the command just written at currentCommandNumber if it fits in the
// command area (records 1..3277) and moves on; otherwise reports the size
// error, sets the lexer's stop flag and keeps the cursor where it is.
bool RefuseCommand(CompilerState& state);
inline bool AdvanceCommand(CompilerState& state) {
  const std::uint16_t n = state.currentCommandNumber;
  if (n > layout::LAST_COMMAND_INDEX) [[unlikely]]
    return RefuseCommand(state);
  state.currentCommandNumber = static_cast<std::uint16_t>(n + 1);
  return true;
}

}  // namespace t16
