// The diagnostics channel of the compiler: the Diagnostic record, the
// numbered message list the message pane shows, and the one reporting routine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace t16 {

struct CompilerState;

enum class DiagnosticKind : std::uint8_t { kWarning, kError };

// A diagnostic, as it is reported and as the tools use it: the message pane
// goes to its file and line from here, never from the text lines.
struct Diagnostic {
  std::string text;  // UTF-8, already formatted, without the line number and kind
  DiagnosticKind kind = DiagnosticKind::kError;
  int line = 0;
  std::string file;  // UTF-8, the compiler's current file at the report
  bool operator==(const Diagnostic&) const = default;
};

// 1 000 slots of UTF-8 text; slot 0 is empty, an unused slot holds "FFFF".
// Once slot 999 has been written, every further line overwrites it. Beside
// the text, every diagnostic reported, in order, and for each slot the
// diagnostic whose message line it holds.
class MessageList {
 public:
  static constexpr std::size_t kSlots = 1000;
  static constexpr std::string_view kUnused = "FFFF";

  MessageList() { Clear(); }
  void Clear();
  const std::string& operator[](std::size_t slot) const { return slots_[slot]; }
  std::uint16_t counter() const { return counter_; }
  // Where a reader of the list stops: the first slot after 0 that holds
  // "FFFF", or kSlots when every slot is in use.
  std::size_t FirstUnusedSlot() const;

  std::uint16_t NextMessageSlot();
  void AppendMessage(std::string_view text);
  // The three lines of a diagnostic (its file, "N(error): text" or
  // "N(warning): text", the separator), and the diagnostic itself.
  void AppendDiagnostic(Diagnostic diagnostic);

  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  // The diagnostic whose message line the slot holds; nullptr for every
  // other line, also one a later line overwrote.
  const Diagnostic* DiagnosticAt(std::size_t slot) const;

 private:
  static constexpr std::int32_t kNoDiagnostic = -1;

  std::uint16_t Append(std::string_view text, std::int32_t diagnostic);

  std::array<std::string, kSlots> slots_;
  std::array<std::int32_t, kSlots> diagnosticAt_{};
  std::vector<Diagnostic> diagnostics_;
  std::uint16_t counter_ = 0;
};

// Into the message list, in the current file; an error fails the compilation.
void ReportDiagnostic(CompilerState& state, DiagnosticKind kind, int line, std::string text);
// Shorthands: a report at the current line.
void ReportError(CompilerState& state, std::string text);
void ReportWarning(CompilerState& state, std::string text);

// The line that ends the three lines of every diagnostic: five blanks.
inline constexpr std::string_view kMessageSeparator = "     ";

}  // namespace t16
