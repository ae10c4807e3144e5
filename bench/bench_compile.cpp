// Compile times of the smallest program and of the largest legal one: the
// command area full, 10 ray functions with 40 parameters each, 16 messages,
// 4 events and 98 included files. They are written once into a temporary
// directory before anything is timed; Compile is timed end to end (it reads
// the files, preprocesses, parses and seals), and so is a whole t16c run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"
#include "image/image_layout.h"
#include "compiler/frontend/preprocessor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRayFunctions = 10;
constexpr int kParameters = 40;
constexpr int kIncludedFiles = 98;
// Records 1..3277; each ray function's list ends with EndOfCommandSet.
constexpr int kStatementCommands = static_cast<int>(t16::layout::LAST_COMMAND_INDEX) - kRayFunctions;

const char* const kSmallProgram =
    "VERSION = 1.0;\n"
    "NAME = \"Small\";\n"
    "FLAG a;\n"
    "function Ray ({SHL, s, \"Loop\", \"The loop\"})\n"
    "{\n"
    "    NAME = \"Ray\";\n"
    "}\n";

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string Number(int n) { return std::to_string(n); }

// The statements of one included file, written so that they encode as exactly
// `commands` records. One block is 12 records:
//   3 + 3 + AND + SkipIfFalse + 2 + SkipCommands + 1.
std::string Statements(int function, int file, int commands) {
  std::string out;
  int block = 0;
  while (commands >= 12) {
    const std::string n = Number((file * 7 + block) % 10);
    const std::string k = Number((file + block) % 10);
    out += "    if (s" + n + " == SHL_NORMA && Previous(k" + k + ") != KEY_PRESSED)\n"
           "    {\n"
           "        o" + n + " = OUTSTATE_ON;\n"
           "        SetTmr(lt" + Number(block % 20) + ", " + Number(10 + block) + ");\n"
           "    }\n"
           "    else\n"
           "    {\n"
           "        Message(m" + Number((function + block) % 16) + ", CURRENT_RAY, ALL_TERMINALS);\n"
           "    }\n";
    commands -= 12;
    ++block;
  }
  for (int i = 0; i < commands; ++i) {
    out += (i % 2 == 0) ? "    lf" + Number(i % 20) + " = FLAG_ON;\n"
                        : "    Event(e" + Number(i % 4) + ", CURRENT_RAY);\n";
  }
  return out;
}

std::string RayFunctionHead(int function) {
  static const char* const kKinds[] = {"SHL", "KEY", "OUT", "FLAG", "TIME"};
  static const char* const kPrefixes[] = {"s", "k", "o", "pf", "tm"};
  std::string out = "function Ray" + Number(function) + " (";
  for (int p = 0; p < kParameters; ++p) {
    // 10 loops, 10 keys, 10 outputs, 5 flags, 5 times.
    const int kind = p < 30 ? p / 10 : 3 + (p - 30) / 5;
    const int index = p < 30 ? p % 10 : (p - 30) % 5;
    if (p > 0) out += ",\n                ";
    out += std::string("{") + kKinds[kind] + ", " + kPrefixes[kind] + Number(index) + ", \"Param " + Number(p) +
           "\", \"Parameter " + Number(p) + " of ray function " + Number(function) + "\"}";
  }
  out += ")\n{\n    NAME = \"Ray type " + Number(function) + "\";\n";
  out += "    SFLAG sf0, sf1;\n    FLAG";
  for (int i = 0; i < 20; ++i) out += (i ? ", lf" : " lf") + Number(i);
  out += ";\n    TIMER";
  for (int i = 0; i < 20; ++i) out += (i ? ", lt" : " lt") + Number(i);
  out += ";\n";
  return out;
}

// Writes main.t16 and its 98 included files into dir; returns main's path.
fs::path WriteLargestProgram(const fs::path& dir) {
  std::string main = "VERSION = 2.1;\nNAME = \"Largest program\";\n";
  main += "MESSAGE";
  for (int m = 0; m < 16; ++m)
    main += std::string(m ? ",\n       " : " ") + "m" + Number(m) + " (\"Message " + Number(m) + "\", \"Short " +
            Number(m) + "\", " + Number(100 + m) + ", TERM_SOUND_ALARM1, MSG_TYPE_ALARM)";
  main += ";\nEVENT";
  for (int e = 0; e < 4; ++e)
    main += std::string(e ? ",\n     " : " ") + "e" + Number(e) + " (\"Event number " + Number(e) + "\", \"Event " +
            Number(e) + "\")";
  main += ";\nFLAG";
  for (int i = 0; i < 20; ++i) main += (i ? ", g" : " g") + Number(i);
  main += ";\nTIMER";
  for (int i = 0; i < 20; ++i) main += (i ? ", t" : " t") + Number(i);
  main += ";\n\n";

  int file = 0;
  for (int function = 0; function < kRayFunctions; ++function) {
    main += RayFunctionHead(function);
    // 98 files over 10 functions: the first eight get ten each, the last two nine.
    const int files = function < 8 ? 10 : 9;
    for (int i = 0; i < files; ++i, ++file) {
      // 3267 records over 98 files: 33 each, and one more for the first 33.
      const int commands = kStatementCommands / kIncludedFiles + (file < kStatementCommands % kIncludedFiles ? 1 : 0);
      const std::string name = "part" + Number(file) + ".t16";
      WriteFile(dir / name, "// part " + Number(file) + "\n" + Statements(function, file, commands));
      main += "#include \"" + name + "\"\n";
    }
    main += "}\n\n";
  }
  const fs::path path = dir / "main.t16";
  WriteFile(path, main);
  return path;
}

// The smallest program with the 98 included files of the largest, each of
// one statement: what the files themselves cost, beside the compiler's work
// on what they hold.
fs::path WriteIncludesOnlyProgram(const fs::path& dir) {
  std::string main =
      "VERSION = 1.0;\nNAME = \"Includes\";\nFLAG a;\n"
      "function Ray ({SHL, s, \"Loop\", \"The loop\"})\n{\n    NAME = \"Ray\";\n    FLAG lf0;\n";
  for (int file = 0; file < kIncludedFiles; ++file) {
    const std::string name = "one" + Number(file) + ".t16";
    WriteFile(dir / name, "    lf0 = FLAG_ON;\n");
    main += "#include \"" + name + "\"\n";
  }
  main += "}\n";
  const fs::path path = dir / "main.t16";
  WriteFile(path, main);
  return path;
}

struct Programs {
  fs::path dir;
  fs::path small;
  fs::path includesOnly;
  fs::path large;
  Programs() {
    std::string pattern = (fs::temp_directory_path() / "t16-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("t16 bench: temporary directory");
      std::exit(1);
    }
    dir = pattern;
    small = dir / "small.t16";
    WriteFile(small, kSmallProgram);
    fs::create_directory(dir / "includes");
    includesOnly = WriteIncludesOnlyProgram(dir / "includes");
    fs::create_directory(dir / "large");
    large = WriteLargestProgram(dir / "large");
  }
  ~Programs() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

const Programs& GetPrograms() {
  static const Programs programs;
  return programs;
}

void CompileInProcess(benchmark::State& bench, const fs::path& source, bool full) {
  auto state = std::make_unique<t16::CompilerState>();
  const int status = t16::Compile(*state, source.string(), false);
  if (status != t16::kCompiledOk) {
    bench.SkipWithError(("compile status " + std::to_string(status)).c_str());
    return;
  }
  if (full && state->currentCommandNumber != t16::layout::LAST_COMMAND_INDEX + 1) {
    bench.SkipWithError(("command area not full: next command " + std::to_string(state->currentCommandNumber)).c_str());
    return;
  }
  for (auto _ : bench) {
    benchmark::DoNotOptimize(t16::Compile(*state, source.string(), false));
  }
}

void BM_CompileSmallest(benchmark::State& bench) { CompileInProcess(bench, GetPrograms().small, false); }
void BM_CompileLargest(benchmark::State& bench) { CompileInProcess(bench, GetPrograms().large, true); }

// The preprocessing stage alone (98 includes expanded), to tell its share of
// the largest program's time from the parser's.
void BM_PreprocessLargest(benchmark::State& bench) {
  const std::string source = GetPrograms().large.string();
  auto state = std::make_unique<t16::CompilerState>();
  for (auto _ : bench) {
    t16::ResetCompilerState(*state, source);
    benchmark::DoNotOptimize(t16::Preprocess(*state, source).text.size());
  }
}

// A whole "t16c compile -o FILE SOURCE", start-up included, as an installer
// runs it: the wall time in milliseconds, or a negative value when t16c could
// not be started or failed.
double TimeT16c(const fs::path& source) {
  const std::string image = (GetPrograms().dir / "out.dat").string();
  std::vector<std::string> args = {T16C_PATH, "compile", "-o", image, source.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed.count() : -1.0;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The three programs run one after another in every iteration, so that a
// machine that gets busier or quieter during the run weighs on all three
// alike; the medians and their ratios to the smallest are the counters.
// "includes" is the smallest with the largest one's 98 included files of one
// statement each: what opening and reading the files alone costs here.
void BM_T16cProcesses(benchmark::State& bench) {
  const Programs& programs = GetPrograms();
  const fs::path sources[] = {programs.small, programs.includesOnly, programs.large};
  std::vector<double> times[3];
  for (auto _ : bench) {
    for (int k = 0; k < 3; ++k) {
      const double ms = TimeT16c(sources[k]);
      if (ms < 0) {
        bench.SkipWithError(("t16c failed on " + sources[k].string()).c_str());
        return;
      }
      times[k].push_back(ms);
    }
  }
  const double smallest = Median(times[0]);
  bench.counters["smallest_ms"] = smallest;
  bench.counters["includes_ms"] = Median(times[1]);
  bench.counters["largest_ms"] = Median(times[2]);
  bench.counters["includes_ratio"] = Median(times[1]) / smallest;
  bench.counters["largest_ratio"] = Median(times[2]) / smallest;
}

}  // namespace

BENCHMARK(BM_CompileSmallest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileLargest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreprocessLargest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_T16cProcesses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
