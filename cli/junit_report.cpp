/*
 * Gathers scenario results and turns them into one XML string on request. Add keeps just the
 * messages of unmet outcomes, so that Text can tell a passed scenario by its empty failure list.
 * Text changes nothing and can be called again after further Adds.
 */
#include "cli/junit_report.h"

namespace t16::cli {

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      // Written as references, so that an attribute keeps them.
      case '\t': escaped += "&#9;"; break;
      case '\n': escaped += "&#10;"; break;
      case '\r': escaped += "&#13;"; break;
      default:
        // The cast matters where char is signed: the bytes of a UTF-8 sequence, 0x80 and up, would
        // compare as negative and be dropped with the control characters.
        if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
    }
  }
  return escaped;
}

void JunitReport::Add(const std::string& scenario, const std::vector<sim::Outcome>& outcomes) {
  Case testCase{scenario, {}};
  for (const sim::Outcome& outcome : outcomes) {
    if (!outcome.met) testCase.failures.push_back(outcome.Message());
  }
  cases_.push_back(std::move(testCase));
}

std::string JunitReport::Text() const {
  std::size_t failed = 0;
  // Counts scenarios, not messages: one with three unmet expectations adds 1 here and writes three
  // failure elements below.
  for (const Case& c : cases_) failed += c.failures.empty() ? 0 : 1;
  // There is a single suite, so the same totals serve both the outer and the inner element.
  const std::string counts = " tests=\"" + std::to_string(cases_.size()) + "\" failures=\"" + std::to_string(failed) + "\"";
  const std::string program = XmlEscaped(program_);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + counts + ">\n";
  xml += "  <testsuite name=\"" + program + "\"" + counts + ">\n";
  for (const Case& c : cases_) {
    xml += "    <testcase classname=\"" + program + "\" name=\"" + XmlEscaped(c.name) + "\"";
    if (c.failures.empty()) {
      xml += "/>\n";
      continue;
    }
    xml += ">\n";
    for (const std::string& failure : c.failures) {
      const std::string text = XmlEscaped(failure);
      xml += "      <failure message=\"" + text + "\">" + text + "</failure>\n";
    }
    xml += "    </testcase>\n";
  }
  return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace t16::cli
