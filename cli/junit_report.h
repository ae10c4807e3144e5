// The results of t16c test as a JUnit XML report, the format CI servers
// read: one testsuite for the program, one testcase per scenario and one
// failure per expectation that does not hold.
#pragma once

#include <string>
#include <vector>

#include "simulator/scenario/scenario.h"

namespace t16::cli {

class JunitReport {
 public:
  explicit JunitReport(std::string program) : program_(std::move(program)) {}

  void Add(const std::string& scenario, const std::vector<sim::Outcome>& outcomes);
  std::string Text() const;

 private:
  struct Case {
    std::string name;
    std::vector<std::string> failures;
  };
  std::string program_;
  std::vector<Case> cases_;
};

// Text as XML character data or an attribute value; characters XML 1.0
// cannot carry at all are left out.
std::string XmlEscaped(std::string_view text);

}  // namespace t16::cli
