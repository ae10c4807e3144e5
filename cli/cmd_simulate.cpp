// t16c simulate SOURCE [--scenario FILE] [--config FILE] [--register RAY=FUNCTION]...
//                      [--set CYCLE:RAY:PARAM=STATE]... [--cycles N] [--cycle-ms MS] [--vcd FILE]
// A headless run of the simulator: for installers trying a program without
// the window, and for regression tests of their programs.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "image/text_forms.h"
#include "platform/console.h"
#include "platform/safe_write.h"
#include "simulator/scenario/scenario.h"
#include "cli/simulation.h"
#include "simulator/vcd_writer.h"

namespace t16::cli {
namespace {

// The command line as given, each option's every use; the options' names
// are the scenario statements'.
struct SimulateArgs {
  std::vector<std::string> sources, scenarios;
  std::map<std::string, std::vector<std::string>, std::less<>> options;
};

// The scenario's statements first, then the options, as if written in its place.
std::optional<sim::RunOptions> CheckSimulateArgs(const CLI::App& sub, const SimulateArgs& args, std::string& source,
                                                 int& status) {
  auto fail = [&](const std::string& problem) {
    status = UsageError(problem);
    return std::nullopt;
  };
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty()) return fail("unknown option " + QuotedInput(left.options[0]));
  if (args.scenarios.size() > 1) return fail("--scenario given twice");
  for (const auto& [name, values] : args.options) {
    for (const std::string& value : values) {
      if (value.empty()) return fail("--" + name + " needs a value");
    }
  }
  for (const std::string& scenario : args.scenarios) {
    if (scenario.empty()) return fail("--scenario needs a value");
  }
  sim::RunOptions options;
  for (const std::string& scenario : args.scenarios) {
    if (auto problem = sim::ReadScenarioFile(scenario, options)) {
      status = ScenarioError(*problem);
      return std::nullopt;
    }
  }
  for (const auto name : sim::StatementNames(sim::StatementPlace::kCommandLine)) {
    for (const std::string& value : args.options.find(name)->second) {
      if (auto problem = sim::ApplyStatement(options, name, value, {}, sim::StatementPlace::kCommandLine)) {
        return fail(*problem);
      }
    }
  }
  if (args.sources.size() > 1 || !left.others.empty()) return fail("more than one SOURCE");
  if (args.sources.empty()) return fail("no SOURCE given");
  source = args.sources[0];
  return options;
}

// Headless: every line goes to standard output as produced, after its cycle
// number and a tab.
class NumberedLineSink : public sim::CycleLineSink {
 public:
  void AddLine(std::uint32_t cycle, std::string_view line) override {
    PrintText(stdout, "%u\t%.*s\n", cycle, static_cast<int>(line.size()), line.data());
  }
};

int VcdError(const std::string& path, const WriteResult& result) {
  PrintText(stderr, "t16c: %s: %s\n", PrintableText(path).c_str(), result.error.c_str());
  return kExitCantCreate;
}

int RunSimulate(const CLI::App& sub, const SimulateArgs& args) {
  int status = kExitUsage;
  std::string source;
  const auto options = CheckSimulateArgs(sub, args, source, status);
  if (!options) return status;

  Simulation simulation;
  if (const int compiled = simulation.Compile(source); compiled != 0) return compiled;
  if (options->vcd) {
    std::vector<RunInput> inputs = ProjectInputs(simulation.projectFiles());
    if (!args.scenarios.empty()) inputs.push_back({"scenario", args.scenarios[0]});
    if (options->config) inputs.push_back({"configuration file", *options->config});
    if (const int refused = RefuseOutputOverInput("--vcd", *options->vcd, inputs)) return refused;
  }
  auto prepared = simulation.Prepare(*options);
  if (!prepared.run) return prepared.status;
  sim::ScenarioRun& run = *prepared.run;

  // The dump's file is made before the first cycle, so that a target that
  // cannot be written is found before a long run rather than after it.
  ReplacingFile vcdFile;
  std::optional<sim::VcdWriter> vcd;
  if (options->vcd) {
    if (const WriteResult opened = vcdFile.Open(*options->vcd); !opened.ok) return VcdError(*options->vcd, opened);
    vcd.emplace(simulation.model(),
                [&vcdFile](std::string_view piece) { return vcdFile.Append(piece.data(), piece.size()); });
    vcd->Sample(simulation.model());
  }
  NumberedLineSink sink;
  while (!run.finished()) {
    run.RunCycle(sink);
    // A dump that could not be written ends the run: the rest would be lost too.
    if (vcd && !vcd->Sample(simulation.model())) break;
  }
  FlushStandardOutput();
  if (vcd) {
    vcd->Finish();
    if (const WriteResult written = vcdFile.Commit(); !written.ok) return VcdError(*options->vcd, written);
  }
  return 0;
}

}  // namespace

Command AddSimulate(CLI::App& sub) {
  auto args = std::make_shared<SimulateArgs>();
  sub.add_option("SOURCE", args->sources);
  AddValueOption(sub, "--scenario", args->scenarios);
  for (const auto name : sim::StatementNames(sim::StatementPlace::kCommandLine)) {
    AddValueOption(sub, "--" + std::string(name), args->options[std::string(name)]);
  }
  return [&sub, args] { return RunSimulate(sub, *args); };
}

}  // namespace t16::cli
