// t16c test SOURCE SCENARIO... [--junit FILE]
// Compiles once, runs every scenario and says which of them hold. A
// scenario that cannot be read or run is said and the others still run, so
// that a report covers all of them.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/junit_report.h"
#include "cli/simulation.h"
#include "image/text_forms.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/utf8_path.h"
#include "simulator/scenario/scenario.h"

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

// A scenario as read: its options, or why it could not be read.
struct ReadScenario {
  std::string path;
  sim::RunOptions options;
  std::optional<std::string> problem;
};

// What the run reads, for the report's target to be checked against.
std::vector<RunInput> InputsOf(const Simulation& simulation, const std::vector<ReadScenario>& scenarios) {
  std::vector<RunInput> inputs = ProjectInputs(simulation.projectFiles());
  for (const ReadScenario& scenario : scenarios) {
    inputs.push_back({"scenario", scenario.path});
    if (scenario.options.config) inputs.push_back({"configuration file", *scenario.options.config});
  }
  return inputs;
}

int RunTest(const CLI::App& sub, const TestArgs& args) {
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty()) return UsageError("unknown option " + QuotedInput(left.options[0]));
  if (args.junit.size() > 1) return UsageError("--junit given twice");
  if (!args.junit.empty() && args.junit[0].empty()) return UsageError("--junit needs a value");
  std::vector<std::string> files = args.positionals;
  files.insert(files.end(), left.others.begin(), left.others.end());
  if (files.empty()) return UsageError("no SOURCE given");
  if (files.size() < 2) return UsageError("no SCENARIO given");
  const std::string source = files[0];
  std::vector<ReadScenario> scenarios;
  for (auto path = files.begin() + 1; path != files.end(); ++path) {
    ReadScenario& scenario = scenarios.emplace_back(ReadScenario{*path, {}, std::nullopt});
    scenario.problem = sim::ReadScenarioFile(scenario.path, scenario.options);
  }
  const std::optional<std::string> junit = args.junit.empty() ? std::nullopt : std::optional(args.junit[0]);
  if (junit) {
    if (const WriteResult check = CheckReplaceable(*junit); !check.ok) {
      PrintText(stderr, "t16c: %s: %s\n", PrintableText(*junit).c_str(), check.error.c_str());
      return kExitCantCreate;
    }
  }

  Simulation simulation;
  if (const int compiled = simulation.Compile(source); compiled != 0) return compiled;
  if (junit) {
    if (const int refused = RefuseOutputOverInput("--junit", *junit, InputsOf(simulation, scenarios))) return refused;
  }
  JunitReport report(Utf8OrCp1251(NameOf(source)));
  SteadyClock clock;
  int errorStatus = 0;
  bool allHeld = true;
  for (const ReadScenario& scenario : scenarios) {
    const std::int64_t start = clock.NowUs();
    const auto seconds = [&] { return static_cast<double>(clock.NowUs() - start) / 1e6; };
    auto prepared = scenario.problem ? Simulation::Prepared{} : simulation.Prepare(scenario.options);
    for (const std::string& note : prepared.notes) report.AddErrorOutput("t16c: " + note);
    if (!prepared.run) {
      const std::string problem = scenario.problem ? *scenario.problem : prepared.problem;
      if (scenario.problem) ScenarioError(problem);
      report.AddErrorOutput("t16c: " + problem);
      report.AddError(scenario.path, problem, seconds());
      if (errorStatus == 0) errorStatus = scenario.problem ? kExitUsage : prepared.status;
      continue;
    }
    Discard discard;
    while (!prepared.run->finished()) prepared.run->RunCycle(discard);
    const sim::Outcome* unmet = prepared.run->FirstUnmet();
    const std::string line = unmet ? unmet->Message() : "ok " + PrintableText(scenario.path);
    PrintText(stdout, "%s\n", line.c_str());
    report.AddOutput(line);
    allHeld = allHeld && !unmet;
    report.AddRun(scenario.path, prepared.run->outcomes(), seconds());
  }
  if (junit) {
    const std::string xml = report.Text({UtcTimestampNow(), HostName()});
    if (const WriteResult written = WriteFileReplacing(*junit, xml.data(), xml.size()); !written.ok) {
      PrintText(stderr, "t16c: %s: %s\n", PrintableText(*junit).c_str(), written.error.c_str());
      return kExitCantCreate;
    }
  }
  // A scenario that did not run leaves the run unjudged: its status comes first.
  if (errorStatus != 0) return errorStatus;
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
