// t16c simulate SOURCE [--config FILE] [--register RAY=FUNCTION]...
//                      [--set CYCLE:RAY:PARAM=STATE]... [--cycles N] [--cycle-ms MS] [--vcd FILE]
// A headless run of the simulator: for installers trying a program without
// the window, and for regression tests of their programs.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "commands.h"
#include "cp1251.h"
#include "driver.h"
#include "file_read.h"
#include "interpreter.h"
#include "sim_loader.h"
#include "safe_write.h"
#include "system_config.h"
#include "utf8_path.h"
#include "vcd_writer.h"

namespace t16::cli {
namespace {

struct Registration {
  std::string ray, function;
};

struct StateChange {
  std::uint32_t cycle = 0;
  std::string ray, parameter, state;
  std::string text;  // as given, for messages
};

struct SimulateOptions {
  std::string source;
  std::optional<std::string> config;
  std::vector<Registration> registrations;
  std::vector<StateChange> changes;
  std::uint32_t cycles = 1;
  std::optional<std::uint32_t> cycleTime;
  std::optional<std::string> vcd;  // the traces of every registered ray
};

// A change resolved against the model, ready to apply before its cycle.
struct ResolvedChange {
  std::uint32_t cycle;
  std::size_t ray, parameter;
  std::uint8_t state;
};

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One-line complaint about the program's names, before anything runs.
int NameError(const std::string& problem) {
  std::fprintf(stderr, "t16c: %s\n", problem.c_str());
  return kExitUsage;
}

std::optional<StateChange> ParseChange(const std::string& text) {
  const std::size_t colon1 = text.find(':');
  const std::size_t colon2 = colon1 == std::string::npos ? colon1 : text.find(':', colon1 + 1);
  const std::size_t equals = colon2 == std::string::npos ? colon2 : text.find('=', colon2 + 1);
  if (equals == std::string::npos) return std::nullopt;
  const auto cycle = ParseNumber(std::string_view(text).substr(0, colon1));
  if (!cycle || *cycle == 0) return std::nullopt;
  return StateChange{*cycle, text.substr(colon1 + 1, colon2 - colon1 - 1), text.substr(colon2 + 1, equals - colon2 - 1),
                     text.substr(equals + 1), text};
}

// The command line as given, each option's every use; CheckSimulateArgs
// turns it into SimulateOptions.
struct SimulateArgs {
  std::vector<std::string> sources, configs, registrations, changes, cycles, cycleTimes, vcds;
};

std::optional<SimulateOptions> CheckSimulateArgs(const CLI::App& sub, const SimulateArgs& args, int& status) {
  auto fail = [&](const std::string& problem) {
    status = UsageError(problem);
    return std::nullopt;
  };
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty()) return fail("unknown option '" + left.options[0] + "'");
  for (const auto& [option, values] : {std::pair{"--config", &args.configs}, std::pair{"--register", &args.registrations},
                                       std::pair{"--set", &args.changes}, std::pair{"--cycles", &args.cycles},
                                       std::pair{"--cycle-ms", &args.cycleTimes}, std::pair{"--vcd", &args.vcds}}) {
    for (const std::string& value : *values) {
      if (value.empty()) return fail(std::string(option) + " needs a value");
    }
  }
  SimulateOptions options;
  if (args.configs.size() > 1) return fail("--config given twice");
  if (!args.configs.empty()) options.config = args.configs[0];
  if (args.vcds.size() > 1) return fail("--vcd given twice");
  if (!args.vcds.empty()) options.vcd = args.vcds[0];
  for (const std::string& value : args.registrations) {
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
      return fail("--register wants RAY=FUNCTION, not '" + value + "'");
    }
    options.registrations.push_back({value.substr(0, equals), value.substr(equals + 1)});
  }
  for (const std::string& value : args.changes) {
    auto change = ParseChange(value);
    if (!change) return fail("--set wants CYCLE:RAY:PARAM=STATE with CYCLE from 1, not '" + value + "'");
    options.changes.push_back(std::move(*change));
  }
  for (const std::string& value : args.cycles) {
    const auto n = ParseNumber(value);
    if (!n) return fail("--cycles wants a number, not '" + value + "'");
    options.cycles = *n;
  }
  for (const std::string& value : args.cycleTimes) {
    const auto ms = ParseNumber(value);
    if (!ms || *ms < sim::kMinRunTime || *ms > sim::kMaxRunTime) {
      return fail("--cycle-ms wants " + std::to_string(sim::kMinRunTime) + " to " + std::to_string(sim::kMaxRunTime) +
                  ", not '" + value + "'");
    }
    options.cycleTime = *ms;
  }
  if (args.sources.size() > 1 || !left.others.empty()) return fail("more than one SOURCE");
  if (args.sources.empty()) return fail("no SOURCE given");
  options.source = args.sources[0];
  return options;
}

std::optional<std::size_t> ParseRay(const std::string& text) {
  const auto ray = ParseNumber(text);
  return ray && *ray < sim::kRayCount ? std::optional<std::size_t>(*ray) : std::nullopt;
}

// Names on the command line are UTF-8; the program's are Windows-1251.
std::optional<std::string> ToProgramName(const std::string& utf8) {
  if (FirstUnencodableUtf8(utf8)) return std::nullopt;
  return Utf8ToCp1251(utf8);
}

// Read here rather than by the simulator's loader, so that a FIFO or a
// device named by mistake is refused at once instead of waited on.
int ApplyConfig(sim::SimModel& model, const std::string& path, bool cycleTimeGiven) {
  const ReadResult read = ReadFileWhole(path, sim::kUserConfigurationSize);
  auto fail = [&](sim::ConfigFileStatus status) {
    std::fprintf(stderr, "t16c: %s: %s\n", path.c_str(), std::string(sim::MessageOf(status)).c_str());
    return status == sim::ConfigFileStatus::kCannotOpen ? kExitNoInput : kExitDataError;
  };
  if (read.status == ReadStatus::kCannotOpen) return fail(sim::ConfigFileStatus::kCannotOpen);
  if (read.status == ReadStatus::kNotRegularFile) return InputError(path, read);
  // One byte more means a file of another layout; applying it would corrupt the configuration.
  if (read.status != ReadStatus::kOk || read.bytes.size() != sim::kUserConfigurationSize) {
    return fail(sim::ConfigFileStatus::kReadFailed);
  }
  sim::UserConfigurationBytes bytes{};
  std::copy(read.bytes.begin(), read.bytes.end(), bytes.begin());
  const bool complete = sim::ApplyUserConfiguration(model, bytes);
  // A cycle time of 0 would run every timer for ever. The display period
  // means nothing here and is not looked at.
  const std::uint32_t cycleTime = model.settings.cycleTime;
  if (!cycleTimeGiven && (cycleTime < sim::kMinRunTime || cycleTime > sim::kMaxRunTime)) {
    std::fprintf(stderr, "t16c: %s: the cycle time %u ms is outside %u to %u ms; --cycle-ms MS sets another\n",
                 path.c_str(), cycleTime, sim::kMinRunTime, sim::kMaxRunTime);
    return kExitDataError;
  }
  if (!complete) {
    std::fprintf(stderr, "t16c: %s: %s\n", path.c_str(), std::string(sim::kIncompleteLoadMessage).c_str());
  }
  return 0;
}

int Register(sim::SimModel& model, const Registration& registration) {
  const auto ray = ParseRay(registration.ray);
  if (!ray) return NameError("unknown ray '" + registration.ray + "' (rays are 0 to 127)");
  const auto name = ToProgramName(registration.function);
  const auto function = name ? sim::FindFunctionByName(model, *name) : std::nullopt;
  if (!function) return NameError("unknown function '" + registration.function + "'");
  sim::RegisterRay(model, *ray, *function);
  return 0;
}

int Resolve(const sim::SimModel& model, const StateChange& change, std::uint32_t cycles,
            std::vector<ResolvedChange>& resolved) {
  if (change.cycle > cycles) {
    return NameError("--set " + change.text + ": cycle " + std::to_string(change.cycle) + " is after the last cycle " +
                     std::to_string(cycles));
  }
  const auto ray = ParseRay(change.ray);
  if (!ray || !model.rays[*ray].registered) {
    return NameError("--set " + change.text + ": unknown ray '" + change.ray + "' (no function registered on it)");
  }
  const auto name = ToProgramName(change.parameter);
  const auto parameter = name ? sim::FindParameterByName(model, *ray, *name) : std::nullopt;
  if (!parameter) return NameError("--set " + change.text + ": unknown parameter '" + change.parameter + "'");
  const auto state = sim::ParseStateName(model.rays[*ray].function.parameters[*parameter].type, change.state);
  if (!state) return NameError("--set " + change.text + ": unknown state '" + change.state + "' for this parameter");
  resolved.push_back({change.cycle, *ray, *parameter, *state});
  return 0;
}

int VcdError(const std::string& path, const WriteResult& result) {
  std::fprintf(stderr, "t16c: %s: %s\n", path.c_str(), result.error.c_str());
  return kExitCantCreate;
}

// Headless: every line goes to standard output as produced, after its cycle
// number and a tab.
class NumberedLineSink : public sim::EventSink {
 public:
  void AddLine(std::string_view line) override {
    std::printf("%u\t%.*s\n", cycle, static_cast<int>(line.size()), line.data());
  }
  std::uint32_t cycle = 0;
};

int RunSimulate(const CLI::App& sub, const SimulateArgs& args) {
  int status = kExitUsage;
  const auto options = CheckSimulateArgs(sub, args, status);
  if (!options) return status;

  auto state = std::make_unique<CompilerState>();
  auto model = std::make_unique<sim::SimModel>();
  CompileStages stages = DefaultCompileStages();
  stages.loadSimulatorModel = [&model](const CompilerState& compiled) { sim::LoadSimulatorModel(*model, compiled); };
  const std::string sourcePath = AbsolutePathUtf8(options->source);
  status = Compile(*state, sourcePath, true, stages);
  if (status != kCompiledOk) {
    for (std::size_t slot = 1; slot < state->messages.FirstUnusedSlot(); ++slot) {
      std::fwrite(state->messages[slot].data(), 1, state->messages[slot].size(), stdout);
      std::fputc('\n', stdout);
    }
    return status;
  }

  if (options->config) {
    if (const int failed = ApplyConfig(*model, *options->config, options->cycleTime.has_value())) return failed;
  }
  if (options->cycleTime) model->settings.cycleTime = *options->cycleTime;
  for (const Registration& registration : options->registrations) {
    if (const int failed = Register(*model, registration)) return failed;
  }
  std::vector<ResolvedChange> changes;
  for (const StateChange& change : options->changes) {
    if (const int failed = Resolve(*model, change, options->cycles, changes)) return failed;
  }

  // The dump's file is made before the first cycle, so that a target that
  // cannot be written is found before a long run rather than after it.
  ReplacingFile vcdFile;
  if (options->vcd) {
    if (const WriteResult opened = vcdFile.Open(*options->vcd); !opened.ok) return VcdError(*options->vcd, opened);
  }
  sim::ResetSimulation(*model);
  NumberedLineSink sink;
  std::optional<sim::VcdWriter> vcd;
  if (options->vcd) {
    vcd.emplace(*model, [&vcdFile](std::string_view piece) { return vcdFile.Append(piece.data(), piece.size()); });
    vcd->Sample(*model);
  }
  // Counted in 64 bits: a 32-bit counter would wrap after --cycles 4294967295 and never end.
  for (std::uint64_t cycle = 1; cycle <= options->cycles; ++cycle) {
    for (const ResolvedChange& change : changes) {
      if (change.cycle == cycle) sim::ChangeParameterState(*model, change.ray, change.parameter, change.state);
    }
    sink.cycle = static_cast<std::uint32_t>(cycle);
    sim::RunCycle(*model, sink);
    // A dump that could not be written ends the run: the rest would be lost too.
    if (vcd && !vcd->Sample(*model)) break;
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
  AddValueOption(sub, "--config", args->configs);
  AddValueOption(sub, "--register", args->registrations);
  AddValueOption(sub, "--set", args->changes);
  AddValueOption(sub, "--cycles", args->cycles);
  AddValueOption(sub, "--cycle-ms", args->cycleTimes);
  AddValueOption(sub, "--vcd", args->vcds);
  return [&sub, args] { return RunSimulate(sub, *args); };
}

}  // namespace t16::cli
