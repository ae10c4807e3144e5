// t16c test SOURCE SCENARIO... [--junit FILE]
// Compiles once, runs every scenario and says which of them hold.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "cli/junit_report.h"
#include "simulator/scenario/scenario.h"
#include "cli/simulation.h"
#include "platform/utf8_path.h"

namespace t16::cli {
namespace {

struct TestArgs {
  std::vector<std::string> positionals, junit;
};

// A scenario's outcome; the lines the run produced are not kept.
struct Discard : sim::CycleLineSink {
  void AddLine(std::uint32_t, std::string_view) override {}
};

// The program is named by its file name without the folder; a scenario by
// its path as given, as its messages name it.
std::string NameOf(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).filename());
}

int RunTest(const CLI::App& sub, const TestArgs& args) {
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty()) return UsageError("unknown option '" + left.options[0] + "'");
  if (args.junit.size() > 1) return UsageError("--junit given twice");
  if (!args.junit.empty() && args.junit[0].empty()) return UsageError("--junit needs a value");
  std::vector<std::string> files = args.positionals;
  files.insert(files.end(), left.others.begin(), left.others.end());
  if (files.empty()) return UsageError("no SOURCE given");
  if (files.size() < 2) return UsageError("no SCENARIO given");
  const std::string source = files[0];
  const std::vector<std::string> scenarios(files.begin() + 1, files.end());
  // Read first: a wrong scenario is found before anything is compiled or run.
  std::vector<sim::RunOptions> options(scenarios.size());
  for (std::size_t k = 0; k < scenarios.size(); ++k) {
    if (auto problem = sim::ReadScenarioFile(scenarios[k], options[k])) return ScenarioError(*problem);
  }
  if (!args.junit.empty()) {
    if (const WriteResult check = CheckReplaceable(args.junit[0]); !check.ok) {
      std::fprintf(stderr, "t16c: %s: %s\n", args.junit[0].c_str(), check.error.c_str());
      return kExitCantCreate;
    }
  }

  Simulation simulation;
  if (const int compiled = simulation.Compile(source); compiled != 0) return compiled;
  JunitReport report(NameOf(source));
  bool allHeld = true;
  for (std::size_t k = 0; k < scenarios.size(); ++k) {
    auto prepared = simulation.Prepare(options[k]);
    if (!prepared.run) return prepared.status;
    Discard discard;
    while (!prepared.run->finished()) prepared.run->RunCycle(discard);
    const sim::Outcome* unmet = prepared.run->FirstUnmet();
    if (unmet) {
      std::printf("%s\n", unmet->Message().c_str());
    } else {
      std::printf("ok %s\n", scenarios[k].c_str());
    }
    allHeld = allHeld && !unmet;
    report.Add(scenarios[k], prepared.run->outcomes());
  }
  if (!args.junit.empty()) {
    const std::string xml = report.Text();
    if (const WriteResult written = WriteFileReplacing(args.junit[0], xml.data(), xml.size()); !written.ok) {
      std::fprintf(stderr, "t16c: %s: %s\n", args.junit[0].c_str(), written.error.c_str());
      return kExitCantCreate;
    }
  }
  return allHeld ? 0 : 1;
}

}  // namespace

Command AddTest(CLI::App& sub) {
  auto args = std::make_shared<TestArgs>();
  sub.add_option("SOURCE SCENARIO", args->positionals);
  AddValueOption(sub, "--junit", args->junit);
  return [&sub, args] { return RunTest(sub, *args); };
}

}  // namespace t16::cli
