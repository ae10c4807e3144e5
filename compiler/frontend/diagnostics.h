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

enum DiagnosticKind : std::uint8_t { kWarning = 0, kError = 1 };

// The file a diagnostic names is the compiler's current file at the moment of
// the report. A kind other than warning or error makes the report do nothing.
struct Diagnostic {
  std::string text;  // UTF-8, already formatted
  std::uint8_t kind = kError;
  int line = 0;
};

// A reported diagnostic as the tools use it: the message pane goes to its
// file and line from here, never from the text lines.
struct DiagnosticRecord {
  std::string file;  // UTF-8, the compiler's current file at the report
  int line = 0;
  std::uint8_t kind = kError;
  std::string text;  // UTF-8, without the line number and kind
  bool operator==(const DiagnosticRecord&) const = default;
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
  // "N(warning): text", the separator), and the diagnostic itself. A kind
  // other than warning or error appends nothing.
  void AppendDiagnostic(DiagnosticRecord diagnostic);

  const std::vector<DiagnosticRecord>& diagnostics() const { return diagnostics_; }
  // The diagnostic whose message line the slot holds; nullptr for every
  // other line, also one a later line overwrote.
  const DiagnosticRecord* DiagnosticAt(std::size_t slot) const;

 private:
  static constexpr std::int32_t kNoDiagnostic = -1;

  std::uint16_t Append(std::string_view text, std::int32_t diagnostic);

  std::array<std::string, kSlots> slots_;
  std::array<std::int32_t, kSlots> diagnosticAt_{};
  std::vector<DiagnosticRecord> diagnostics_;
  std::uint16_t counter_ = 0;
};

void ReportDiagnostic(CompilerState& state, const Diagnostic& diagnostic);
// Shorthands: a report at the current line.
void ReportError(CompilerState& state, std::string text);
void ReportWarning(CompilerState& state, std::string text);

// The line that ends the three lines of every diagnostic: five blanks.
inline constexpr std::string_view kMessageSeparator = "     ";

}  // namespace t16
