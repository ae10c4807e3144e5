/*
 * Gathers the results of scenario runs and renders them as one XML text. AddRun and AddError each
 * append a case, in call order, while the inline adders collect the console lines. Text only reads
 * that state, so it gives a report of whatever has been added so far. Values that come from
 * outside pass through XmlEscaped on their way into the markup, either directly or by way of
 * Attribute.
 */
#include "cli/junit_report.h"

#include <cstdio>

#include "image/cp1251.h"
#include "image/text_forms.h"

namespace t16::cli {
namespace {

// XML 1.0's Char production.
bool XmlCarries(char32_t cp) {
  // Leaves out the other control characters, the surrogates 0xD800 to 0xDFFF, and 0xFFFE and
  // 0xFFFF: an escape character, 0x1B, is refused.
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string Seconds(double seconds) {
  char text[64];
  // Milliseconds are enough: 1.23456 becomes 1.235, and a negative time is written as 0.000.
  std::snprintf(text, sizeof text, "%.3f", seconds < 0 ? 0.0 : seconds);
  return text;
}

// The leading space lets calls be chained straight after an element's name. Only value is escaped,
// so name must already be a valid XML name.
std::string Attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + XmlEscaped(value) + "\"";
}

// A token in both schemas: never empty.
std::string Token(std::string_view text, std::string_view otherwise) {
  // Text of nothing but blanks counts as empty too; any other text is kept whole, outer blanks
  // included.
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos ? std::string(otherwise) : std::string(text);
}

}  // namespace

std::string XmlEscaped(std::string_view text) {
  const std::string utf8 = Utf8OrCp1251(text);
  std::string escaped;
  escaped.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    // DecodeUtf8 moves i past the character, which is the loop's only step; the bytes from start
    // to i are then its encoding, copied below as they stand.
    const char32_t cp = DecodeUtf8(utf8, i).value_or(0xFFFD);
    switch (cp) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      case '\t': escaped += "&#9;"; break;
      case '\n': escaped += "&#10;"; break;
      case '\r': escaped += "&#13;"; break;
      default:
        if (XmlCarries(cp)) {
          escaped.append(utf8, start, i - start);
        } else {
          AppendUtf8(escaped, 0xFFFD);
        }
    }
  }
  return escaped;
}

// A case passes when no outcome is unmet, so a scenario without expectations passes. A case that
// has not passed holds at least one problem, which Text relies on when it takes the first.
void JunitReport::AddRun(const std::string& scenario, const std::vector<sim::Outcome>& outcomes, double seconds) {
  Case testCase{scenario, Result::kPassed, {}, seconds};
  for (const sim::Outcome& outcome : outcomes) {
    if (!outcome.met) testCase.problems.push_back(outcome.Message());
  }
  if (!testCase.problems.empty()) testCase.result = Result::kFailed;
  cases_.push_back(std::move(testCase));
}

void JunitReport::AddError(const std::string& scenario, const std::string& problem, double seconds) {
  cases_.push_back({scenario, Result::kError, {problem}, seconds});
}

std::string JunitReport::Text(const Stamp& stamp) const {
  std::size_t failures = 0, errors = 0;
  double seconds = 0;
  // The totals are attributes of the opening tag, so they are needed before any case is written.
  // Times are added unrounded: three cases of 0.0004 s each show 0.000, but the suite shows 0.001.
  for (const Case& c : cases_) {
    failures += c.result == Result::kFailed ? 1 : 0;
    errors += c.result == Result::kError ? 1 : 0;
    seconds += c.seconds;
  }
  const std::string program = Token(program_, "program");
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
  xml += "  <testsuite" + Attribute("name", program) + Attribute("package", "t16c") + Attribute("id", "0") +
         Attribute("timestamp", stamp.timestamp) + Attribute("hostname", Token(stamp.hostname, "localhost")) +
         Attribute("tests", std::to_string(cases_.size())) + Attribute("failures", std::to_string(failures)) +
         Attribute("errors", std::to_string(errors)) + Attribute("time", Seconds(seconds)) + ">\n";
  xml += "    <properties/>\n";
  for (const Case& c : cases_) {
    xml += "    <testcase" + Attribute("name", Token(c.name, "scenario")) + Attribute("classname", program) +
           Attribute("time", Seconds(c.seconds));
    if (c.result == Result::kPassed) {
      xml += "/>\n";
      continue;
    }
    const bool failed = c.result == Result::kFailed;
    std::string text;
    // Problems "a" and "b" give the message "a" and the text "a", line end, "b"; XmlEscaped then
    // writes the line end as a reference.
    for (const std::string& problem : c.problems) text += (text.empty() ? "" : "\n") + problem;
    const std::string element = failed ? "failure" : "error";
    xml += ">\n      <" + element + Attribute("message", c.problems.front()) +
           Attribute("type", failed ? "expectation" : "scenario") + ">" + XmlEscaped(text) + "</" + element +
           ">\n    </testcase>\n";
  }
  // Both output elements are written even when empty, and they stay after the cases, where the Ant
  // schema expects them.
  xml += "    <system-out>" + XmlEscaped(out_) + "</system-out>\n";
  xml += "    <system-err>" + XmlEscaped(err_) + "</system-err>\n";
  return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace t16::cli
