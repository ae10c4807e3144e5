#include "command_writer.h"

#include "diagnostics.h"
#include "image_layout.h"

namespace t16 {

CommandRecordRef CommandAt(CompilerState& state, std::uint16_t n) {
  if (n > layout::LAST_COMMAND_INDEX) {
    state.overflowRecord.fill(0xFF);
    return CommandRecordRef(state.overflowRecord.data());
  }
  return CommandRecordRef(&state.image.bytes[layout::CommandRecordOffset(n)]);
}

CommandRecordRef BeginCommand(CompilerState& state, std::uint32_t opcode) {
  CommandRecordRef record = CommandAt(state, state.CurrentCommandNumber);
  record.SetOpcode(opcode);
  return record;
}

bool AdvanceCommand(CompilerState& state) {
  const std::uint16_t n = state.CurrentCommandNumber;
  if (n <= layout::LAST_COMMAND_INDEX) {
    state.CurrentCommandNumber = static_cast<std::uint16_t>(n + 1);
    return true;
  }
  ReportError(state, FormatText("размер системной конфигурации превысил %d байт", static_cast<int>(layout::CONFIG_IMAGE_SIZE)));
  state.lexer.stopFlag = true;
  return false;
}

}  // namespace t16
