// The statements of a scenario and the options of t16c simulate: one table,
// one parser per statement.
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "image/text_forms.h"
#include "platform/file_read.h"
#include "simulator/scenario/scenario.h"
#include "simulator/system_config.h"
#include "platform/utf8_path.h"

namespace t16::sim {
namespace {

// A scenario is typed by hand; a megabyte is far beyond any of them and
// keeps a wrong file (a dump, a device) from filling memory.
constexpr std::size_t kMaxScenarioBytes = 1 << 20;

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number that fits 32 bits: "12 ", "+3" and 4294967296 all give
  // nullopt, never a partial or wrapped value.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The statement as written where it stood: "--set" on the command line, "set" in a scenario.
std::string Spelled(std::string_view name, StatementPlace place) {
  return (place == StatementPlace::kCommandLine ? "--" : "") + std::string(name);
}

using Apply = std::optional<std::string> (*)(RunOptions&, const std::string& value, const Origin&,
                                             const std::string& spelled);

std::optional<std::string> ApplyConfig(RunOptions& options, const std::string& value, const Origin& origin,
                                       const std::string& spelled) {
  // A second configuration is refused and does not replace the first. The origin is kept because
  // the file is opened only in Prepare, whose messages must still say where it was named.
  if (options.config) return spelled + " given twice";
  options.config = value;
  options.configOrigin = origin;
  return std::nullopt;
}

std::optional<std::string> ApplyRegister(RunOptions& options, const std::string& value, const Origin& origin,
                                         const std::string& spelled) {
  // The first equals sign divides, so a function's name may hold another. "=NAME" and "5=" are
  // refused here; whether the ray and function exist is for Prepare, which has the model.
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
    return spelled + " wants RAY=FUNCTION, not " + QuotedInput(value);
  }
  options.registrations.push_back({value.substr(0, equals), value.substr(equals + 1), origin});
  return std::nullopt;
}

std::optional<std::string> ApplyCycleTime(RunOptions& options, const std::string& value, const Origin&,
                                          const std::string& spelled) {
  const auto ms = ParseNumber(value);
  // Prepare stores this value without another check, so the range has to be enforced here.
  if (!ms || !RunTimeInRange(*ms)) {
    return spelled + " wants " + std::to_string(kMinRunTime) + " to " + std::to_string(kMaxRunTime) + ", not " + QuotedInput(value);
  }
  options.cycleTime = *ms;
  return std::nullopt;
}

std::optional<std::string> ApplyCycles(RunOptions& options, const std::string& value, const Origin&,
                                       const std::string& spelled) {
  const auto n = ParseNumber(value);
  if (!n) return spelled + " wants a number, not " + QuotedInput(value);
  // A repeated statement replaces the earlier number. Whether the timed statements fit is checked
  // in Prepare, so this one may stand before or after them.
  options.cycles = *n;
  return std::nullopt;
}

// CYCLE:REST=STATE with CYCLE from 1; REST is split by the caller.
struct Timed {
  std::uint32_t cycle;
  std::string subject, state;
};

std::optional<Timed> SplitTimed(const std::string& value) {
  const std::size_t colon = value.find(':');
  // The equals sign is sought after the colon, and a missing colon passes on as npos, so one test
  // covers both. For "2:3:zone=ON" the cycle is 2, the subject "3:zone" and the state "ON".
  const std::size_t equals = colon == std::string::npos ? colon : value.find('=', colon + 1);
  if (equals == std::string::npos || equals == colon + 1) return std::nullopt;
  const auto cycle = ParseNumber(std::string_view(value).substr(0, colon));
  // Cycle 0 is refused because cycles count from 1: RunCycle would never reach such a statement
  // and would be held up at it, leaving the later ones undone.
  if (!cycle || *cycle == 0) return std::nullopt;
  return Timed{*cycle, value.substr(colon + 1, equals - colon - 1), value.substr(equals + 1)};
}

std::optional<std::string> ApplySet(RunOptions& options, const std::string& value, const Origin& origin,
                                    const std::string& spelled) {
  const auto timed = SplitTimed(value);
  // npos stands both for a value that did not split and for a subject without a ray, since a set
  // always needs one; both get the same message.
  const std::size_t colon = timed ? timed->subject.find(':') : std::string::npos;
  if (colon == std::string::npos) return spelled + " wants CYCLE:RAY:PARAM=STATE with CYCLE from 1, not " + QuotedInput(value);
  Origin named = origin;
  // On the command line there is no file and line to point to, so the option itself is kept and
  // begins every later message about this change.
  if (named.file.empty()) named.option = spelled + " " + value;
  options.changes.push_back(
      {timed->cycle, timed->subject.substr(0, colon), timed->subject.substr(colon + 1), timed->state, named});
  return std::nullopt;
}

std::optional<std::string> ApplyExpect(RunOptions& options, const std::string& value, const Origin& origin,
                                       const std::string& spelled) {
  const auto timed = SplitTimed(value);
  // The state and a name must both be there: "6:3:=ON" is refused because its subject "3:" ends at
  // the colon.
  if (!timed || timed->state.empty() || timed->subject.empty() || timed->subject.back() == ':') {
    return spelled + " wants CYCLE:RAY:NAME=STATE or CYCLE:NAME=STATE with CYCLE from 1, not " + QuotedInput(value);
  }
  const std::size_t colon = timed->subject.find(':');
  // Starts as a global with the whole subject for its name; a colon in it then moves the part
  // before it to the ray.
  StateExpectation expectation{timed->cycle, "", timed->subject, timed->state, origin};
  if (colon != std::string::npos) {
    expectation.ray = timed->subject.substr(0, colon);
    expectation.name = timed->subject.substr(colon + 1);
  }
  options.expectations.push_back(std::move(expectation));
  return std::nullopt;
}

// FROM..TO "TEXT", the text in double quotes with \" and \\ inside.
std::optional<LineExpectation> ParseLineExpectation(const std::string& value) {
  const std::size_t dots = value.find("..");
  const std::size_t space = value.find(' ');
  // The range must end before the first space, so dots inside the quoted text cannot be taken for
  // it. This also keeps the length subtracted below from wrapping: in 3..5 "A" the dots are at 1
  // and the space at 4, which leaves one digit for TO.
  if (dots == std::string::npos || space == std::string::npos || space < dots) return std::nullopt;
  const auto from = ParseNumber(std::string_view(value).substr(0, dots));
  const auto to = ParseNumber(std::string_view(value).substr(dots + 2, space - dots - 2));
  if (!from || !to || *from == 0 || *to < *from) return std::nullopt;
  // Relies on a value without trailing spaces, as ParseLine hands it over: something other than a
  // space then always follows the gap.
  std::string_view rest = std::string_view(value).substr(value.find_first_not_of(' ', space));
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return std::nullopt;
  LineExpectation line{*from, *to, "", true, {}};
  for (std::size_t i = 1; i + 1 < rest.size(); ++i) {
    // A quote reached here was not escaped, so the text would end before the value does; the
    // statement is refused rather than cut short.
    if (rest[i] == '"') return std::nullopt;
    // A backslash is dropped only before a quote or another backslash, and only when that
    // character is not the closing quote; elsewhere it stands for itself. So \" gives a quote,
    // while a\b stays a\b.
    if (rest[i] == '\\' && i + 2 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\')) ++i;
    line.text += rest[i];
  }
  // An empty text is found in every line, so such an expectation would say nothing about its
  // content.
  if (line.text.empty()) return std::nullopt;
  return line;
}

std::optional<std::string> ApplyLine(RunOptions& options, const std::string& value, const Origin& origin,
                                     const std::string& spelled, bool present) {
  auto line = ParseLineExpectation(value);
  if (!line) return spelled + " wants FROM..TO \"TEXT\" with FROM from 1 and TO from FROM, not " + QuotedInput(value);
  // The parser knows nothing of the statement's name or place, so the two fields it left at their
  // defaults are filled in here.
  line->present = present;
  line->origin = origin;
  options.lineExpectations.push_back(std::move(*line));
  return std::nullopt;
}

std::optional<std::string> ApplyExpectLine(RunOptions& options, const std::string& value, const Origin& origin,
                                           const std::string& spelled) {
  return ApplyLine(options, value, origin, spelled, true);
}

std::optional<std::string> ApplyExpectNoLine(RunOptions& options, const std::string& value, const Origin& origin,
                                             const std::string& spelled) {
  return ApplyLine(options, value, origin, spelled, false);
}

std::optional<std::string> ApplyVcd(RunOptions& options, const std::string& value, const Origin&,
                                    const std::string& spelled) {
  if (options.vcd) return spelled + " given twice";
  options.vcd = value;
  return std::nullopt;
}

// One row of the table that StatementNames, ApplyStatement and ParseLine all read; a new statement
// needs its parser and a row, and its position there is its place in the help.
struct Statement {
  std::string_view name;
  bool onCommandLine, inScenario;
  Apply apply;
};

// A scenario writes no files, and a command line states nothing it checks.
constexpr Statement kStatements[] = {
    {"config", true, true, ApplyConfig},
    {"register", true, true, ApplyRegister},
    {"set", true, true, ApplySet},
    {"cycles", true, true, ApplyCycles},
    {"cycle-ms", true, true, ApplyCycleTime},
    {"vcd", true, false, ApplyVcd},
    {"expect", false, true, ApplyExpect},
    {"expect-line", false, true, ApplyExpectLine},
    {"expect-no-line", false, true, ApplyExpectNoLine},
};

bool StandsIn(const Statement& statement, StatementPlace place) {
  return place == StatementPlace::kCommandLine ? statement.onCommandLine : statement.inScenario;
}

// The line without its comment; a # inside double quotes is text.
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && quoted) {
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == '#' && !quoted) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string_view Trimmed(std::string_view text) {
  // The carriage return counts as blank, so files with Windows line ends read like the others.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::optional<std::string> ParseLine(std::string_view line, const Origin& origin, const std::string& folder,
                                     RunOptions& options) {
  const std::size_t gap = line.find_first_of(" \t");
  const std::string_view name = line.substr(0, gap);
  const std::string value(gap == std::string_view::npos ? std::string_view{} : Trimmed(line.substr(gap)));
  // Only names a scenario knows are told that they need a value; an unknown one goes on to
  // ApplyStatement, which reports it as unknown whether it has a value or not.
  if (value.empty() && std::any_of(std::begin(kStatements), std::end(kStatements),
                                   [&](const Statement& s) { return s.name == name && s.inScenario; })) {
    return std::string(name) + " needs a value";
  }
  if (name == "config" && !value.empty()) {
    // Relative to the scenario, so that it runs from any folder.
    const std::filesystem::path path = PathFromUtf8(value);
    const std::string resolved = path.is_absolute() ? value : PathToUtf8(PathFromUtf8(folder) / path);
    return ApplyStatement(options, name, resolved, origin, StatementPlace::kScenario);
  }
  return ApplyStatement(options, name, value, origin, StatementPlace::kScenario);
}

}  // namespace

std::string Origin::Prefix() const {
  // The file wins over the option, since a statement from a scenario is found by its line. With
  // neither, the message stands without a prefix.
  if (!file.empty()) return PrintableText(file) + ":" + std::to_string(line) + ": ";
  return option.empty() ? "" : PrintableText(option) + ": ";
}

std::vector<std::string_view> StatementNames(StatementPlace place) {
  std::vector<std::string_view> names;
  for (const Statement& statement : kStatements) {
    if (StandsIn(statement, place)) names.push_back(statement.name);
  }
  return names;
}

std::optional<std::string> ApplyStatement(RunOptions& options, std::string_view name, const std::string& value,
                                          const Origin& origin, StatementPlace place) {
  // A statement that exists but may not stand in this place is passed over, so vcd in a scenario
  // gets the same answer as a misspelled name.
  for (const Statement& statement : kStatements) {
    if (statement.name == name && StandsIn(statement, place)) {
      return statement.apply(options, value, origin, Spelled(name, place));
    }
  }
  return "unknown statement " + QuotedInput(Spelled(name, place));
}

std::optional<std::string> ParseScenario(std::string_view text, const std::string& label, const std::string& folder,
                                         RunOptions& options) {
  // Left in place, the mark would become part of the first statement's name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark some editors write
  std::size_t number = 0;
  // The last line counts without a newline too: end then falls on the text's size and start moves
  // one past it, which ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // Counted before blank and comment lines are skipped, so that the numbers match those of an
    // editor.
    ++number;
    const std::string_view line = Trimmed(WithoutComment(text.substr(start, end - start)));
    start = end + 1;
    if (line.empty()) continue;
    const Origin origin{label, number, ""};
    // Stops at the first wrong line; what the lines before it set stays in the options, so after a
    // problem they hold only part of a scenario.
    if (auto problem = ParseLine(line, origin, folder, options)) return origin.Prefix() + *problem;
  }
  return std::nullopt;
}

std::optional<std::string> ReadScenarioFile(const std::string& path, RunOptions& options) {
  const ReadResult read = ReadFileWhole(path, kMaxScenarioBytes);
  switch (read.status) {
    case ReadStatus::kOk: break;
    case ReadStatus::kNotRegularFile: return "'" + PrintableText(path) + "' is not a regular file";
    case ReadStatus::kTooLarge: return "'" + PrintableText(path) + "' is longer than a scenario can be";
    // Any other failure ends here, with the system's reason when there is one.
    default: return "cannot read '" + PrintableText(path) + "'" + (read.error.empty() ? "" : ": " + read.error);
  }
  // A bare file name has no parent, and "." then stands for the current folder, against which its
  // config path is taken.
  const std::filesystem::path folder = PathFromUtf8(path).parent_path();
  // The texts compare as characters whatever the editor saved: the same
  // reader serves t16c and the simulator window.
  return ParseScenario(TextFileToUtf8(read.bytes), path, folder.empty() ? "." : PathToUtf8(folder), options);
}

// A line expectation names its range of cycles in the expected text already, so only a state
// expectation adds the cycle. The prefix stays outside PrintableText because Prefix has applied it
// to its own parts.
std::string Outcome::Message() const {
  // The texts are the scenario's and the program's: a control character in
  // either must not reach the terminal.
  return origin.Prefix() + PrintableText("expected " + expected +
                                         (aboutLines ? "" : " after cycle " + std::to_string(cycle)) + ", found " + found);
}

}  // namespace t16::sim
