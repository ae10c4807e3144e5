/*
 * Keeps the numbered message lines and the diagnostics behind them in step. ReportError and
 * ReportWarning go through ReportDiagnostic, which stores the record, calls the hook if set and
 * raises the error flag for errors. A diagnostic takes three lines, and only the middle one leads
 * back to its record.
 */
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
  // Counts before use, so the first line lands in slot 1; at 999 the counter stays put.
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
  // Written with every line, so a plain line overwriting slot 999 also drops the link to the
  // diagnostic there.
  diagnosticAt_[slot] = diagnostic;
  return slot;
}

void MessageList::AppendMessage(std::string_view text) { Append(text, kNoDiagnostic); }

void MessageList::AppendDiagnostic(Diagnostic diagnostic) {
  const char* form = diagnostic.kind == DiagnosticKind::kWarning ? "(warning): " : "(error): ";
  Append(diagnostic.file, kNoDiagnostic);
  // Joined rather than printf-formatted: the text may hold any byte.
  Append(std::to_string(diagnostic.line) + form + diagnostic.text, static_cast<std::int32_t>(diagnostics_.size()));
  Append(kMessageSeparator, kNoDiagnostic);
  // Comes last: the message line took the size before this push as its index, 0 for the first
  // diagnostic.
  diagnostics_.push_back(std::move(diagnostic));
}

const Diagnostic* MessageList::DiagnosticAt(std::size_t slot) const {
  if (slot >= kSlots || diagnosticAt_[slot] == kNoDiagnostic) return nullptr;
  return &diagnostics_[static_cast<std::size_t>(diagnosticAt_[slot])];
}

void ReportDiagnostic(CompilerState& state, DiagnosticKind kind, int line, std::string text) {
  state.messages.AppendDiagnostic(Diagnostic{std::move(text), kind, line, state.currentFileName});
  if (state.hooks.reported) state.hooks.reported(state, state.messages.diagnostics().back());
  // Set after the hook has run; a warning leaves the flag as it was.
  if (kind == DiagnosticKind::kError) state.errorFlag = true;
}

void ReportError(CompilerState& state, std::string text) {
  ReportDiagnostic(state, DiagnosticKind::kError, state.currentLine, std::move(text));
}

void ReportWarning(CompilerState& state, std::string text) {
  ReportDiagnostic(state, DiagnosticKind::kWarning, state.currentLine, std::move(text));
}

}  // namespace t16
