// t16c simulate --vcd: the dump is read back by GTKWave's own converters
// (vcd2fst, then fst2vcd), and every value it holds at every cycle is the
// value the simulator itself has at the end of that cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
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

// Reads the dump as blank-separated words, not lines, so header and value changes go through one
// loop. Words that match no branch, such as $end or a bit range standing apart from its name, are
// passed over.
Traces ParseVcd(const std::string& text) {
  std::istringstream in(text);
  std::map<std::string, std::string> names;  // id -> scope.name
  std::vector<std::string> scopes;
  Traces traces;
  std::uint64_t time = 0;
  std::string word;
  auto record = [&](const std::string& id, unsigned value) {
    const auto name = names.find(id);
    // An id that no $var declared is dropped. This matters for header words: a time scale written
    // as 1ms would otherwise be taken for a change of id "ms" to 1. Two changes of one signal at
    // the same time leave the later value.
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
      // The key holds the innermost scope alone, without its parents, because the test looks
      // signals up by names like "globals." or "ray5_GuardedZone." plus the signal.
      names[id] = (scopes.empty() ? "" : scopes.back()) + "." + name;
    } else if (word[0] == '#') {
      time = std::stoull(word.substr(1));
    } else if (word[0] == 'b') {
      std::string id;
      in >> id;
      // A multi-bit change is two words, the value and then the id: "b101 !" records 5 for id "!".
      record(id, static_cast<unsigned>(std::stoul(word.substr(1), nullptr, 2)));
    } else if ((word[0] == '0' || word[0] == '1') && word.size() > 1) {
      // A one-bit change is a single word with the id joined to the digit: "1!" records 1 for id
      // "!".
      record(word.substr(1), word[0] == '1' ? 1u : 0u);
    }
  }
  return traces;
}

// The value in force at `time`: the last change at or before it.
int ValueAt(const std::map<std::uint64_t, unsigned>& changes, std::uint64_t time) {
  // upper_bound finds the first change after `time`, so the one before it is in force. With
  // changes at 0 and 750, time 500 gives the value from 0 and time 750 the new one. Before the
  // first change the answer is -1.
  auto after = changes.upper_bound(time);
  if (after == changes.begin()) return -1;
  return static_cast<int>(std::prev(after)->second);
}

// One parameter change, used twice: as a --set argument for the tool and as a direct call on the
// model in this process. Both runs must take their changes from this table, or their values could
// not be compared.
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
// The last change comes in cycle 13, so seven more cycles follow it. At 250 ms a cycle the run
// covers the times 0 to 5000.
constexpr std::uint32_t kCycles = 20;
constexpr std::uint32_t kCycleMs = 250;

// Drops the event lines, since this comparison is about signal values.
class NullSink : public sim::EventSink {
 public:
  void AddLine(std::string_view) override {}
};

TEST(SimulateVcd, GtkwaveReadsTheDumpAndItsValuesAreTheSimulatorsAtEveryCycle) {
  if (!fs::exists("/usr/bin/vcd2fst") || !fs::exists("/usr/bin/fst2vcd")) GTEST_SKIP() << "gtkwave is not installed";
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::path(::testing::TempDir()) / ("t16_vcd_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path source = dir / "guarded_zone.t16";
  fs::copy_file(T16_EXAMPLES_DIR "/guarded_zone.t16", source, fs::copy_options::overwrite_existing);

  std::vector<std::string> args = {"simulate",   source.string(), "--register", "5=GuardedZone",  "--register",
                                   "9=GuardedZone", "--cycles",  std::to_string(kCycles), "--cycle-ms",
                                   std::to_string(kCycleMs), "--vcd", (dir / "run.vcd").string()};
  for (const Change& c : kChanges) {
    // For example, the third change becomes --set 3:5:arm_key=KEY_PRESSED.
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
  // Must equal the --cycle-ms given to the tool, and is set before the reset so that the run
  // starts with it.
  model->settings.cycleTime = kCycleMs;
  sim::ResetSimulation(*model);

  // Ties a name in the dump to the place in the model where its value is sampled. Global signals
  // carry ray 0.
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
  // Equal counts here, with the lookup of each followed name below, mean the dump holds no signal
  // that the simulator does not list.
  ASSERT_EQ(traces.size(), followed.size());

  NullSink sink;
  bool someValueChanged = false;
  // Cycle 0 is the state right after the reset, before any RunCycle, and is compared with the dump
  // at time 0.
  for (std::uint32_t cycle = 0; cycle <= kCycles; ++cycle) {
    if (cycle > 0) {
      for (const Change& c : kChanges) {
        // Changes go in before RunCycle, so the cycle they name already works with them.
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
      // Cycle 3 is looked up at 3 * 250 = 750. The product is taken in 64 bits, like the keys of
      // the trace.
      EXPECT_EQ(ValueAt(trace->second, std::uint64_t(cycle) * kCycleMs), expected);
      someValueChanged = someValueChanged || trace->second.size() > 1;
    }
  }
  // Without this a dump and a model that both stayed constant would pass.
  EXPECT_TRUE(someValueChanged);
  fs::remove_all(dir);
}

// Every global flag flips in every cycle, so that each cycle adds to the
// dump; an event in cycle 1 shows whether any cycle ran.
std::string TogglingProgram() {
  std::vector<std::string> lines = {"VERSION = 1.0;", "NAME = \"Toggle\";",
                                    "EVENT e (\"Start\", \"Пуск\");",
                                    "FLAG started;"};
  // Builds one declaration of the nineteen flags f0 to f18. The size checks on the dump below
  // count on this number.
  std::string flags = "FLAG f0";
  for (int f = 1; f < 19; ++f) flags += ", f" + std::to_string(f);
  lines.push_back(flags + ";");
  lines.push_back("function Before ()");
  lines.push_back("{");
  // `started` is set once and never cleared, so the event is reported in the first cycle and not
  // again.
  lines.push_back("    if (started == FLAG_OFF) { started = FLAG_ON; Event(e, NOT_RAY); }");
  for (int f = 0; f < 19; ++f) {
    const std::string name = "f" + std::to_string(f);
    lines.push_back("    if (" + name + " == FLAG_OFF) { " + name + " = FLAG_ON; } else { " + name + " = FLAG_OFF; }");
  }
  lines.push_back("}");
  return Source(lines);
}

// Every $scope and $var name of a dump, in order, and whether each matches
// the identifier grammar of the format.
std::vector<std::string> DeclaredNames(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> names;
  for (std::string word; in >> word;) {
    std::string skip, name;
    if (word == "$scope") {
      in >> skip >> name;
    } else if (word == "$var") {
      in >> skip >> skip >> skip >> name;
    } else {
      continue;
    }
    names.push_back(name);
  }
  return names;
}

// The comments beside the declarations, as "identifier: the program's
// spelling" a line each, their quoted strings read by Python's JSON reader.
std::string CommentedNames(const std::string& text) {
  TempDir dir;
  const ToolResult names =
      RunTool("/usr/bin/python3", {"-c",
                                   "import json, re, sys\n"
                                   "for m in re.finditer(r'\\$comment (\\S+): (\".*?[^\\\\]\") \\$end', open(sys.argv[1]).read()):\n"
                                   "    print(m.group(1) + ': ' + json.loads(m.group(2)))\n",
                                   dir.Write("dump.vcd", text).string()});
  EXPECT_EQ(names.status, 0) << names.err;
  return names.out;
}

bool IsVcdIdentifier(const std::string& name) {
  static const std::regex kIdentifier("[A-Za-z_][A-Za-z0-9_$]*");
  return std::regex_match(name, kIdentifier);
}

// The Russian example, as GTKWave's own tools read it: every name an
// identifier of the format, the program's spelling in a comment beside it,
// and the dump as long as the run.
TEST(SimulateVcd, TheRussianExampleIsReadByGtkwaveWithLatinIdentifiers) {
  if (!fs::exists("/usr/bin/vcd2fst") || !fs::exists("/usr/bin/fst2vcd")) GTEST_SKIP() << "gtkwave is not installed";
  TempDir dir;
  for (const char* name : {"guarded_zone_ru.t16", "guarded_zone_ru.t16test", "guarded_zone.t16cfg"}) {
    fs::copy_file(fs::path(T16_EXAMPLES_DIR) / name, dir.path() / name);
  }
  const std::string vcd = (dir.path() / "run.vcd").string(), fst = (dir.path() / "run.fst").string();
  // Past the scenario's last change: the configuration's cycle is a second.
  const ToolResult run = RunTool(T16C_PATH, {"simulate", (dir.path() / "guarded_zone_ru.t16").string(), "--scenario",
                                             (dir.path() / "guarded_zone_ru.t16test").string(), "--cycles", "30",
                                             "--vcd", vcd});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadFile(vcd);
  const ToolResult toFst = RunTool("/usr/bin/vcd2fst", {vcd, fst});
  ASSERT_EQ(toFst.status, 0) << toFst.err;
  EXPECT_EQ(toFst.err.find("rror"), std::string::npos) << toFst.err;
  const ToolResult back = RunTool("/usr/bin/fst2vcd", {fst});
  ASSERT_EQ(back.status, 0) << back.err;

  const std::vector<std::string> names = DeclaredNames(text);
  EXPECT_EQ(DeclaredNames(back.out), names);
  EXPECT_EQ(names.size(), 14u);
  for (const std::string& name : names) EXPECT_TRUE(IsVcdIdentifier(name)) << name;
  // GTKWave's own loader gives up at any byte past ASCII ("No symbols in VCD file").
  EXPECT_TRUE(IsAscii(text));
  EXPECT_NE(text.find("$var wire 3 $ klyuch_okhrany $end\n"), std::string::npos);
  EXPECT_EQ(CommentedNames(text),
            "est_trevoga: есть_тревога\ntrevoga_na_ptsn: тревога_на_пцн\nray3_OkhrannayaZona: ray3_ОхраннаяЗона\n"
            "zona: зона\nklyuch_okhrany: ключ_охраны\nvykhod_trevogi: выход_тревоги\nsirena: сирена\n"
            "trevoga: тревога\nneispravnost: неисправность\nsirena_zvuchit: сирена_звучит\n"
            "na_okhrane: на_охране\ntaymer_sireny: таймер_сирены\n");
  EXPECT_EQ(text.substr(text.size() - 8), "\n#30000\n");
  EXPECT_NE(back.out.find("#30000"), std::string::npos);
}

// Names that one transliteration would merge stay apart, each with its own
// spelling beside it.
TEST(SimulateVcd, TransliteratedNamesAreUniqueInTheirScope) {
  TempDir dir;
  const std::string source = dir.Write("names.t16", Source({"VERSION = 1.0;", "NAME = \"Names\";",
                                                             "FLAG шум, shum, Шум, Щука, ёж_1, объём;",
                                                             "function Before ()", "{", "    шум = FLAG_ON;", "}"}))
                                 .string();
  const std::string vcd = (dir.path() / "run.vcd").string();
  const ToolResult run = RunTool(T16C_PATH, {"simulate", source, "--vcd", vcd});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadFile(vcd);
  EXPECT_EQ(DeclaredNames(text),
            (std::vector<std::string>{"panel", "globals", "shum", "shum_2", "Shum", "Shchuka", "yozh_1", "obyom"}));
  EXPECT_EQ(CommentedNames(text),
            "shum: шум\nshum_2: shum\nShum: Шум\nShchuka: Щука\nyozh_1: ёж_1\nobyom: объём\n");
  EXPECT_NE(text.find("$comment shum_2: \"shum\" $end\n$var wire 1 \" shum_2 $end\n"), std::string::npos) << text;
}

class LongVcdRun : public ::testing::Test {
 protected:
  // `dir` must stay ahead of `source` and `vcd`: members are initialised in the order of
  // declaration, and both are made from it.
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
  // The last stamp is 86000 * 50000 = 4 300 000 000, above the 32-bit maximum of 4 294 967 295.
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
  // A flag change takes three bytes: the digit, a one-character id and the line end. Nineteen of
  // them in 400 000 cycles make 22 800 000 bytes before any stamps.
  EXPECT_GT(text.size(), 400000u * 19 * 3);
  // The last cycle's stamp is in it, and nothing after its changes.
  const std::size_t last = text.find("\n#40000000\n");
  ASSERT_NE(last, std::string::npos);
  // The stamp with its two line ends is 11 characters, and the nineteen changes take 57. `started`
  // no longer changes, so it adds nothing here.
  EXPECT_EQ(text.size() - last, 11 + 19 * 3u);
}

TEST_F(LongVcdRun, AFullDiskEndsTheRunWithOneLineAndLeavesNoDump) {
  // The run needs about 5.7 MB for its changes, so the limit of 1 MiB on file size is hit long
  // before the last cycle.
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
    // Cycle 1 would print the event, so empty output shows that the target was refused before any
    // cycle ran.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "t16c: " + target + ": " + reason + "\n");
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace t16::testing
