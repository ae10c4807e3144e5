#include "compiler/frontend/diagnostics.h"

#include <utility>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

void MessageList::Clear() {
  slots_[0].clear();
  for (std::size_t i = 1; i < kSlots; ++i) slots_[i] = kUnused;
  diagnosticAt_.fill(kNoDiagnostic);
  diagnostics_.clear();
  counter_ = 0;
}

std::uint16_t MessageList::NextMessageSlot() {
  if (counter_ < kSlots - 1) ++counter_;
  return counter_;
}

std::size_t MessageList::FirstUnusedSlot() const {
  std::size_t slot = 1;
  while (slot < kSlots && slots_[slot] != kUnused) ++slot;
  return slot;
}

std::uint16_t MessageList::Append(std::string_view text, std::int32_t diagnostic) {
  const std::uint16_t slot = NextMessageSlot();
  slots_[slot] = text;
  diagnosticAt_[slot] = diagnostic;
  return slot;
}

void MessageList::AppendMessage(std::string_view text) { Append(text, kNoDiagnostic); }

void MessageList::AppendDiagnostic(DiagnosticRecord diagnostic) {
  const char* form = diagnostic.kind == kWarning ? "(warning): " : diagnostic.kind == kError ? "(error): " : nullptr;
  if (!form) return;
  Append(diagnostic.file, kNoDiagnostic);
  // Joined rather than printf-formatted: the text may hold any byte.
  Append(std::to_string(diagnostic.line) + form + diagnostic.text, static_cast<std::int32_t>(diagnostics_.size()));
  Append(kMessageSeparator, kNoDiagnostic);
  diagnostics_.push_back(std::move(diagnostic));
}

const DiagnosticRecord* MessageList::DiagnosticAt(std::size_t slot) const {
  if (slot >= kSlots || diagnosticAt_[slot] == kNoDiagnostic) return nullptr;
  return &diagnostics_[static_cast<std::size_t>(diagnosticAt_[slot])];
}

void ReportDiagnostic(CompilerState& state, const Diagnostic& diagnostic) {
  if (diagnostic.kind != kWarning && diagnostic.kind != kError) return;
  state.messages.AppendDiagnostic({state.currentFileName, diagnostic.line, diagnostic.kind, diagnostic.text});
  if (state.hooks.reported) state.hooks.reported(state, state.messages.diagnostics().back());
  if (diagnostic.kind == kWarning) {
    state.warningFlag = true;
  } else {
    state.errorFlag = true;
  }
}

void ReportError(CompilerState& state, std::string text) {
  ReportDiagnostic(state, Diagnostic{std::move(text), kError, state.currentLine});
}

void ReportWarning(CompilerState& state, std::string text) {
  ReportDiagnostic(state, Diagnostic{std::move(text), kWarning, state.currentLine});
}

}  // namespace t16
