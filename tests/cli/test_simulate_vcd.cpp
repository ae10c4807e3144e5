// t16c simulate --vcd: the dump is read back by GTKWave's own converters
// (vcd2fst, then fst2vcd), and every value it holds at every cycle is the
// value the simulator itself has at the end of that cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "driver.h"
#include "interpreter.h"
#include "run_tool.h"
#include "sim_loader.h"
#include "system_config.h"
#include "trace.h"

namespace t16::testing {
namespace {

namespace fs = std::filesystem;

// Reference name (scope.name) to its values by time, from a dump's text.
using Traces = std::map<std::string, std::map<std::uint64_t, unsigned>>;

Traces ParseVcd(const std::string& text) {
  std::istringstream in(text);
  std::map<std::string, std::string> names;  // id -> scope.name
  std::vector<std::string> scopes;
  Traces traces;
  std::uint64_t time = 0;
  std::string word;
  auto record = [&](const std::string& id, unsigned value) {
    const auto name = names.find(id);
    if (name != names.end()) traces[name->second][time] = value;
  };
  while (in >> word) {
    if (word == "$scope") {
      std::string kind, name;
      in >> kind >> name;
      scopes.push_back(name);
    } else if (word == "$upscope") {
      scopes.pop_back();
    } else if (word == "$var") {
      std::string type, width, id, name;
      in >> type >> width >> id >> name;
      names[id] = (scopes.empty() ? "" : scopes.back()) + "." + name;
    } else if (word[0] == '#') {
      time = std::stoull(word.substr(1));
    } else if (word[0] == 'b') {
      std::string id;
      in >> id;
      record(id, static_cast<unsigned>(std::stoul(word.substr(1), nullptr, 2)));
    } else if ((word[0] == '0' || word[0] == '1') && word.size() > 1) {
      record(word.substr(1), word[0] == '1' ? 1u : 0u);
    }
  }
  return traces;
}

// The value in force at `time`: the last change at or before it.
int ValueAt(const std::map<std::uint64_t, unsigned>& changes, std::uint64_t time) {
  auto after = changes.upper_bound(time);
  if (after == changes.begin()) return -1;
  return static_cast<int>(std::prev(after)->second);
}

struct Change {
  std::uint32_t cycle;
  std::size_t ray;
  const char* parameter;
  const char* state;
};

// Ray 5 is armed, trips and is disarmed again; ray 9 only sees its loop cut.
const Change kChanges[] = {
    {1, 5, "zone", "SHL_NORMA"},      {1, 5, "arm_key", "KEY_NORMA"},   {3, 5, "arm_key", "KEY_PRESSED"},
    {4, 5, "arm_key", "KEY_NORMA"},   {7, 5, "zone", "SHL_SRABOTAL"},   {12, 5, "arm_key", "KEY_PRESSED"},
    {13, 5, "arm_key", "KEY_NORMA"},  {5, 9, "zone", "SHL_OBRYV"},      {9, 9, "zone", "SHL_NORMA"},
};
constexpr std::uint32_t kCycles = 20;
constexpr std::uint32_t kCycleMs = 250;

class NullSink : public sim::EventSink {
 public:
  void AddLine(std::string_view) override {}
};

TEST(SimulateVcd, GtkwaveReadsTheDumpAndItsValuesAreTheSimulatorsAtEveryCycle) {
  if (!fs::exists("/usr/bin/vcd2fst") || !fs::exists("/usr/bin/fst2vcd")) GTEST_SKIP() << "gtkwave is not installed";
  const fs::path dir = fs::path(::testing::TempDir()) / ("t16_vcd_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path source = dir / "guarded_zone.t16";
  fs::copy_file(T16_EXAMPLES_DIR "/guarded_zone.t16", source, fs::copy_options::overwrite_existing);

  std::vector<std::string> args = {"simulate",   source.string(), "--register", "5=GuardedZone",  "--register",
                                   "9=GuardedZone", "--cycles",  std::to_string(kCycles), "--cycle-ms",
                                   std::to_string(kCycleMs), "--vcd", (dir / "run.vcd").string()};
  for (const Change& c : kChanges) {
    args.push_back("--set");
    args.push_back(std::to_string(c.cycle) + ":" + std::to_string(c.ray) + ":" + c.parameter + "=" + c.state);
  }
  const ToolResult run = RunTool(T16C_PATH, args);
  ASSERT_EQ(run.status, 0) << run.err;
  const ToolResult fst = RunTool("/usr/bin/vcd2fst", {(dir / "run.vcd").string(), (dir / "run.fst").string()});
  ASSERT_EQ(fst.status, 0) << fst.err;
  const ToolResult back = RunTool("/usr/bin/fst2vcd", {(dir / "run.fst").string()});
  ASSERT_EQ(back.status, 0) << back.err;
  const Traces traces = ParseVcd(back.out);

  // The same run in this process.
  auto state = std::make_unique<CompilerState>();
  auto model = std::make_unique<sim::SimModel>();
  CompileStages stages = DefaultCompileStages();
  stages.loadSimulatorModel = [&model](const CompilerState& compiled) { sim::LoadSimulatorModel(*model, compiled); };
  ASSERT_EQ(Compile(*state, source.string(), true, stages), kCompiledOk);
  for (std::size_t ray : {5, 9}) ASSERT_TRUE(sim::RegisterRay(*model, ray, 0));
  model->settings.cycleTime = kCycleMs;
  sim::ResetSimulation(*model);

  struct Followed {
    std::string reference;
    std::size_t ray;
    sim::TraceSignal signal;
  };
  std::vector<Followed> followed;
  for (const sim::TraceSignal& s : sim::GlobalSignals(*model)) followed.push_back({"globals." + s.name, 0, s});
  for (std::size_t ray : {5, 9}) {
    for (const sim::TraceSignal& s : sim::RaySignals(*model, ray)) {
      followed.push_back({"ray" + std::to_string(ray) + "_GuardedZone." + s.name, ray, s});
    }
  }
  ASSERT_EQ(traces.size(), followed.size());

  NullSink sink;
  bool someValueChanged = false;
  for (std::uint32_t cycle = 0; cycle <= kCycles; ++cycle) {
    if (cycle > 0) {
      for (const Change& c : kChanges) {
        if (c.cycle != cycle) continue;
        const std::size_t k = *sim::FindParameterByName(*model, c.ray, c.parameter);
        const auto code = sim::ParseStateName(model->rays[c.ray].function.parameters[k].type, c.state);
        sim::ChangeParameterState(*model, c.ray, k, *code);
      }
      sim::RunCycle(*model, sink);
    }
    for (const Followed& f : followed) {
      SCOPED_TRACE(f.reference + " in cycle " + std::to_string(cycle));
      const auto trace = traces.find(f.reference);
      ASSERT_NE(trace, traces.end());
      const int expected = sim::SampleOf(*model, f.ray, f.signal);
      EXPECT_EQ(ValueAt(trace->second, std::uint64_t(cycle) * kCycleMs), expected);
      someValueChanged = someValueChanged || trace->second.size() > 1;
    }
  }
  EXPECT_TRUE(someValueChanged);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace t16::testing
