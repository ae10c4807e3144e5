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

#include "compiler/parser/driver.h"
#include "simulator/interpreter.h"
#include "tests/cli/run_tool.h"
#include "simulator/sim_loader.h"
#include "simulator/system_config.h"
#include "simulator/trace.h"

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
  ASSERT_EQ(sim::CompileAndLoad(*model, *state, source.string(), true), kCompiledOk);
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

// Every global flag flips in every cycle, so that each cycle adds to the
// dump; an event in cycle 1 shows whether any cycle ran.
std::string TogglingProgram() {
  std::vector<std::string> lines = {"VERSION = 1.0;", "NAME = \"Toggle\";",
                                    "EVENT e (\"Start\", \"Пуск\");",
                                    "FLAG started;"};
  std::string flags = "FLAG f0";
  for (int f = 1; f < 19; ++f) flags += ", f" + std::to_string(f);
  lines.push_back(flags + ";");
  lines.push_back("function Before ()");
  lines.push_back("{");
  lines.push_back("    if (started == FLAG_OFF) { started = FLAG_ON; Event(e, NOT_RAY); }");
  for (int f = 0; f < 19; ++f) {
    const std::string name = "f" + std::to_string(f);
    lines.push_back("    if (" + name + " == FLAG_OFF) { " + name + " = FLAG_ON; } else { " + name + " = FLAG_OFF; }");
  }
  lines.push_back("}");
  return Source(lines);
}

class LongVcdRun : public ::testing::Test {
 protected:
  TempDir dir;
  std::string source = dir.Write("toggle.t16", TogglingProgram()).string();
  std::string vcd = (dir.path() / "run.vcd").string();

  ToolResult Simulate(std::uint32_t cycles, std::uint32_t cycleMs, const std::string& target, ChildLimits limits = {}) {
    return RunTool(T16C_PATH, {"simulate", source, "--cycles", std::to_string(cycles), "--cycle-ms",
                               std::to_string(cycleMs), "--vcd", target},
                   "", limits);
  }
  // What is in the folder besides the program: the dump, or a temporary left behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename() != "toggle.t16") names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

// At 50 000 ms a cycle, 32-bit milliseconds wrap after cycle 85 899.
TEST_F(LongVcdRun, TimeStampsRiseByTheCycleTimePastThirtyTwoBits) {
  constexpr std::uint32_t kCycles = 86000;
  const ToolResult run = Simulate(kCycles, 50000, vcd);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream in(ReadFile(vcd));
  std::uint64_t expected = 0, stamps = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '#') continue;
    ASSERT_EQ(std::stoull(line.substr(1)), expected) << "stamp " << stamps;
    expected += 50000;
    ++stamps;
  }
  EXPECT_EQ(stamps, kCycles + 1);  // Init and every cycle, since every cycle changes the flags
}

// 400 000 cycles make a dump of about 28 MB: held in memory it does not fit
// under the limit, streamed it needs no more than a short run.
TEST_F(LongVcdRun, ALongRunFitsInTheMemoryOfAShortOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  const ToolResult run = Simulate(400000, 100, vcd, {.memoryBytes = 32u << 20});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1\tСобытие (луча нет): \"Пуск\"\n");
  const std::string text = ReadFile(vcd);
  EXPECT_GT(text.size(), 400000u * 19 * 3);
  // The last cycle's stamp is in it, and nothing after its changes.
  const std::size_t last = text.find("\n#40000000\n");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(text.size() - last, 11 + 19 * 3u);
}

TEST_F(LongVcdRun, AFullDiskEndsTheRunWithOneLineAndLeavesNoDump) {
  const ToolResult run = Simulate(100000, 100, vcd, {.fileBytes = 1u << 20});
  EXPECT_EQ(run.status, 73);
  EXPECT_EQ(run.err, "t16c: " + vcd + ": File too large\n");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(LongVcdRun, AnUnwritableTargetIsRefusedBeforeTheFirstCycle) {
  const std::string missing = (dir.path() / "missing" / "run.vcd").string();
  fs::create_directory(dir.path() / "folder");
  const std::string folder = (dir.path() / "folder").string();
  for (const auto& [target, reason] : {std::pair{missing, "No such file or directory"}, std::pair{folder, "not a regular file"}}) {
    SCOPED_TRACE(target);
    const ToolResult run = Simulate(1000000, 100, target);
    EXPECT_EQ(run.status, 73);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "t16c: " + target + ": " + reason + "\n");
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace t16::testing
