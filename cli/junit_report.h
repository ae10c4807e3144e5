// The results of t16c test as a JUnit XML report, the format CI servers
// read, in the shape both the Ant schema and Jenkins' take: a `testsuites`
// wrapper around one `testsuite` for the program, one `testcase` per
// scenario. A scenario with unmet expectations has one `failure`, its
// message the first of them and its text all of them; one that could not be
// read or run has an `error`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simulator/scenario/scenario.h"

namespace t16::cli {

class JunitReport {
 public:
  // Where and when the run was made; the caller asks the system, a test fixes them.
  struct Stamp {
    std::string timestamp;  // "2027-01-03T12:47:02", UTC
    std::string hostname;
  };

  explicit JunitReport(std::string program) : program_(std::move(program)) {}

  void AddRun(const std::string& scenario, const std::vector<sim::Outcome>& outcomes, double seconds);
  void AddError(const std::string& scenario, const std::string& problem, double seconds);
  // What the tool said on its standard output and error about the run.
  void AddOutput(std::string_view line) { out_ += std::string(line) + "\n"; }
  void AddErrorOutput(std::string_view line) { err_ += std::string(line) + "\n"; }

  std::string Text(const Stamp& stamp) const;

 private:
  enum class Result { kPassed, kFailed, kError };
  struct Case {
    std::string name;
    Result result = Result::kPassed;
    std::vector<std::string> problems;  // the failures in order, or the error
    double seconds = 0;
  };
  std::string program_;
  std::vector<Case> cases_;
  std::string out_, err_;
};

// Text as XML character data or an attribute value: bytes that are not
// UTF-8 read as Windows-1251, characters XML 1.0 cannot carry replaced by
// U+FFFD, and line ends and tabs as references, so that an attribute keeps them.
std::string XmlEscaped(std::string_view text);

}  // namespace t16::cli
