// The JUnit report's bytes for a fixed time and machine: the shape, the
// counts, and text that stays well-formed whatever the names hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/junit_report.h"

namespace t16::cli {
namespace {

// Builds a JUnit report from made-up outcomes and compares the XML as text, then checks the
// escaping function on a table of inputs. Runs, errors and output lines are added to a JunitReport
// in order, and Text turns them into one document; time and host are passed in, which makes the
// expected bytes fixed. Unmet supplies a failed expectation at cycle 2, leaving met at its
// default.
sim::Outcome Unmet(const std::string& file, std::size_t line, const std::string& expected, const std::string& found) {
  sim::Outcome outcome;
  outcome.origin = {file, line, ""};
  outcome.cycle = 2;
  outcome.expected = expected;
  outcome.found = found;
  return outcome;
}

TEST(JunitReport, OneSuiteInAWrapperOneFailureOrErrorPerCase) {
  JunitReport report("охрана & <зоны>.t16");
  sim::Outcome met;
  met.met = true;
  // The suite's time is the sum rounded once: 0.0125 + 1.5 gives 1.512, although the cases show
  // 0.013 and 1.500, which would add up to 1.513.
  report.AddRun("a\"b\".t16test", {met}, 0.0125);
  report.AddOutput("ok a\"b\".t16test");
  // Two unmet outcomes still count as one failure, because the count is by test case; the message
  // holds the first one and the element's text holds both.
  report.AddRun("тревога.t16test",
                {met, Unmet("тревога.t16test", 3, "armed=FLAG_ON", "FLAG_OFF"),
                 Unmet("тревога.t16test", 4, "siren=OUTSTATE_ON", "OUTSTATE_OFF")},
                1.5);
  report.AddOutput("тревога.t16test:3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF");
  // A name in Windows-1251 ("Зона") and a control character.
  report.AddError("\xC7\xEE\xED\xE0\x01.t16test", "cannot read 'x': No such file or directory", 0);
  report.AddErrorOutput("t16c: cannot read 'x': No such file or directory");
  // The error case's name comes out as "Зона" in UTF-8, and its \x01, which XML 1.0 does not allow
  // even as a reference, becomes U+FFFD.
  EXPECT_EQ(report.Text({"2027-01-03T12:47:02", "ci-7"}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites>\n"
            "  <testsuite name=\"охрана &amp; &lt;зоны&gt;.t16\" package=\"t16c\" id=\"0\" "
            "timestamp=\"2027-01-03T12:47:02\" hostname=\"ci-7\" tests=\"3\" failures=\"1\" errors=\"1\" "
            "time=\"1.512\">\n"
            "    <properties/>\n"
            "    <testcase name=\"a&quot;b&quot;.t16test\" classname=\"охрана &amp; &lt;зоны&gt;.t16\" time=\"0.013\"/>\n"
            "    <testcase name=\"тревога.t16test\" classname=\"охрана &amp; &lt;зоны&gt;.t16\" time=\"1.500\">\n"
            "      <failure message=\"тревога.t16test:3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF\" "
            "type=\"expectation\">"
            "тревога.t16test:3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF&#10;"
            "тревога.t16test:4: expected siren=OUTSTATE_ON after cycle 2, found OUTSTATE_OFF</failure>\n"
            "    </testcase>\n"
            "    <testcase name=\"Зона\xEF\xBF\xBD.t16test\" classname=\"охрана &amp; &lt;зоны&gt;.t16\" time=\"0.000\">\n"
            "      <error message=\"cannot read &apos;x&apos;: No such file or directory\" type=\"scenario\">"
            "cannot read &apos;x&apos;: No such file or directory</error>\n"
            "    </testcase>\n"
            "    <system-out>ok a&quot;b&quot;.t16test&#10;"
            "тревога.t16test:3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF&#10;</system-out>\n"
            "    <system-err>t16c: cannot read &apos;x&apos;: No such file or directory&#10;</system-err>\n"
            "  </testsuite>\n"
            "</testsuites>\n");
}

TEST(JunitReport, AMachineWithoutANameIsLocalhost) {
  const std::string xml = JunitReport("p.t16").Text({"2027-01-03T00:00:00", ""});
  // A report without runs still carries its counts and time, as zeros.
  EXPECT_NE(xml.find(" hostname=\"localhost\" tests=\"0\" failures=\"0\" errors=\"0\" time=\"0.000\">"),
            std::string::npos)
      << xml;
}

struct Escape {
  const char* name;
  // A text with a NUL inside needs the std::string constructor with a length, as a plain literal
  // would end there. An expected text is split where b follows a hex escape, since b would be read
  // as another hex digit.
  std::string text, escaped;
};

void PrintTo(const Escape& c, std::ostream* os) { *os << c.name; }

class XmlEscapedTable : public ::testing::TestWithParam<Escape> {};

// Tabs and line ends become references because an XML parser turns raw ones in an attribute into
// spaces. U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters, hence their replacement.
TEST_P(XmlEscapedTable, GivesTextXmlCarries) { EXPECT_EQ(XmlEscaped(GetParam().text), GetParam().escaped); }

INSTANTIATE_TEST_SUITE_P(
    Table, XmlEscapedTable,
    ::testing::Values(Escape{"markup", "&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
                      Escape{"line_ends_as_references", "a\tb\r\nc", "a&#9;b&#13;&#10;c"},
                      Escape{"controls_replaced", std::string("a\0b\x1B", 4), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
                      Escape{"noncharacters_replaced", "\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      Escape{"utf8_kept", "ТРЕВОГА №3 \xF0\x9F\x94\x94", "ТРЕВОГА №3 \xF0\x9F\x94\x94"},
                      Escape{"cp1251_converted", "\xD2\xD0\xC5\xC2\xCE\xC3\xC0", "ТРЕВОГА"}),
    [](const ::testing::TestParamInfo<Escape>& info) { return info.param.name; });

}  // namespace
}  // namespace t16::cli
