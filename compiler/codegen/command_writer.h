// Writing command records into the command area of the image being compiled.
#pragma once

#include <cstdint>

#include "image/command_record.h"
#include "compiler/frontend/compiler_state.h"
#include "image/image_layout.h"

namespace t16 {

// The record at index n of the command area. An index past the last record
// (a command the full area refused) gives a scratch record, so that writing
// or patching it never touches the image outside the command area.
// Every command is written through these, so the common case is inline and
// the full area's cases are calls.
CommandRecordRef OverflowRecord(CompilerState& state);
inline CommandRecordRef CommandAt(CompilerState& state, std::uint16_t n) {
  if (n > layout::LAST_COMMAND_INDEX) [[unlikely]]
    return OverflowRecord(state);
  return state.image.Command(n);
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
