/*
 * Handles a full command area: operands land in a scratch record, then the refusal reports the
 * size error and stops the lexer.
 */
#include "compiler/codegen/command_writer.h"

#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"

namespace t16 {

CommandRecordRef OverflowRecord(CompilerState& state) {
  // Refilled on each call, so earlier writes do not persist.
  state.overflowRecord.fill(0xFF);
  return CommandRecordRef(state.overflowRecord.data());
}

bool RefuseCommand(CompilerState& state) {
  ReportError(state, FormatText("размер системной конфигурации превысил %d байт", static_cast<int>(layout::CONFIG_IMAGE_SIZE)));
  state.lexer.stopFlag = true;
  return false;
}

}  // namespace t16
