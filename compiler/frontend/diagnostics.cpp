#include "diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "compiler_state.h"

namespace t16 {

void MessageList::Clear() {
  slots_[0].clear();
  for (std::size_t i = 1; i < kSlots; ++i) slots_[i] = kUnused;
  counter_ = 0;
}

std::uint16_t MessageList::NextMessageSlot() {
  if (counter_ < kSlots - 1) ++counter_;
  return counter_;
}

void MessageList::AppendMessage(std::string_view text) { slots_[NextMessageSlot()] = text; }

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (size > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(args);
  return out;
}

void ReportDiagnostic(CompilerState& state, const Diagnostic& diagnostic) {
  const char* form = diagnostic.kind == kWarning ? "%d(warning): %s" : diagnostic.kind == kError ? "%d(error): %s" : nullptr;
  if (!form) return;
  state.messages.AppendMessage(state.currentFileName);
  state.messages.AppendMessage(FormatText(form, static_cast<int>(diagnostic.line), diagnostic.text.c_str()));
  state.messages.AppendMessage("     ");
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

std::string MakeWorkPath(CompilerState& state, std::string_view fileName) {
  constexpr std::size_t kMaxPath = 254;
  if (state.workingDirectory.size() + fileName.size() > kMaxPath) {
    ReportError(state, "Слишком большая длина пути к рабочей директории");
    return (state.workingDirectory + std::string(fileName)).substr(0, kMaxPath);
  }
  return state.workingDirectory + std::string(fileName);
}

}  // namespace t16
