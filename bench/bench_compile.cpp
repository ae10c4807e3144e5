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
#include "bench/largest_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace t16::bench;

const char* const kSmallProgram =
    "VERSION = 1.0;\n"
    "NAME = \"Small\";\n"
    "FLAG a;\n"
    "function Ray ({SHL, s, \"Loop\", \"The loop\"})\n"
    "{\n"
    "    NAME = \"Ray\";\n"
    "}\n";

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
