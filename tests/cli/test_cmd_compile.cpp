// t16c compile, run as the installer runs it.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "image/cp1251.h"
#include "image/crc16.h"
#include "tests/cli/run_tool.h"

namespace t16 {
namespace {

using testing::ReadFile;
using testing::RunTool;
using testing::Source;
using testing::TempDir;
using testing::ToolResult;

const std::string kT16c = T16C_PATH;

// Line 7 is the statement each case varies.
std::string Program(const std::string& line7) {
  return Source({
      "VERSION = 1.0;",                             // 1
      "NAME = \"Зона\";",                           // 2
      "FLAG f;",                                    // 3
      "function Zone ({SHL, z, \"Loop\", \"The loop\"})",  // 4
      "{",                                          // 5
      "    NAME = \"Zone\";",                       // 6
      line7,                                        // 7
      "}",                                          // 8
  });
}

std::vector<std::string> Progress(const std::string& path) {
  return {"Обрабатываемый файл " + path + "...... ", "Препроцессор...... ", "Компилятор...... "};
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kDone = "...Компиляция файла успешно завершена.";
const std::string kFailed = "...Компиляция файла не выполнена.";

class CompileCommand : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(CompileCommand, GoodProgramPrintsProgressAndWritesTheImage) {
  const std::string source = dir.Write("zone.t16", Program("    f = FLAG_ON;")).string();
  const std::string image = (dir.path() / "code.dat").string();
  const ToolResult r = RunTool(kT16c, {"compile", "-o", image, source});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.OutLines(), Concat(Progress(source), {kDone}));
  EXPECT_EQ(r.err, "");

  const std::string bytes = ReadFile(image);
  ASSERT_EQ(bytes.size(), 57344u);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::uint16_t crc = Crc16(data, 57342);
  EXPECT_EQ(data[57342], crc & 0xFF);
  EXPECT_EQ(data[57343], crc >> 8);
  EXPECT_EQ(bytes.substr(2, 5), Utf8ToCp1251("Зона") + '\0');
  // Nothing but the image was left beside the source.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"code.dat", "zone.t16"}));
}

// Files of the user's that bear the names the compiler keeps room for in the
// working directory are neither read nor replaced nor deleted by a compilation.
TEST_F(CompileCommand, UsersFilesWithTheCompilersOldFileNamesSurvive) {
  const char* names[] = {"out.t16", "res.t16", "inf.t16", "OutIncludeFile.prp", "OutDefineFile.prp",
                         "InpCommentsFile.prp", "IncCommentsFile.prp", "BufferFile.buf"};
  for (const char* name : names) dir.Write(name, std::string("user's ") + name);
  for (const char* line7 : {"    f = FLAG_ON;", "    x = FLAG_ON;"}) {
    const std::string source = dir.Write("zone.t16", Program(line7)).string();
    const ToolResult r = RunTool(kT16c, {"compile", source});
    EXPECT_EQ(r.OutLines().back(), std::string(line7)[4] == 'f' ? kDone : kFailed);
    for (const char* name : names) EXPECT_EQ(ReadFile(dir.path() / name), std::string("user's ") + name) << line7;
  }
}

// A relative SOURCE is compiled, and named, by its absolute path; paths are
// printed in UTF-8 as the file system has them.
TEST_F(CompileCommand, RelativeSourceInACyrillicFolder) {
  dir.Write("объект/зона.t16", Program("    f = FLAG_ON;"));
  const std::filesystem::path folder = dir.path() / PathFromUtf8("объект");
  const ToolResult r = RunTool(kT16c, {"compile", "./зона.t16"}, PathToUtf8(folder));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.OutLines(), Concat(Progress(PathToUtf8(folder / PathFromUtf8("зона.t16"))), {kDone}));
}

TEST_F(CompileCommand, ErrorFailsAndLeavesTheOutputAlone) {
  const std::string source = dir.Write("zone.t16", Program("    x = FLAG_ON;")).string();
  const std::filesystem::path kept = dir.Write("kept.dat", "the user's file");
  const std::filesystem::path absent = dir.path() / "absent.dat";
  for (const std::filesystem::path& output : {kept, absent}) {
    const ToolResult r = RunTool(kT16c, {"compile", "-o", output.string(), source});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.OutLines(), Concat(Progress(source), {source, "7(error): элемент 'x' не уместен", "     ", kFailed}));
  }
  EXPECT_EQ(ReadFile(kept), "the user's file");
  EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(CompileCommand, SimulateWarnsOfCommandsTheSimulatorCannotRun) {
  const std::string source = dir.Write("zone.t16", Program("    SetDirectZrState(5, OUT_SET_OFF);")).string();
  const std::string image = (dir.path() / "code.dat").string();

  ToolResult r = RunTool(kT16c, {"compile", source});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.OutLines(), Concat(Progress(source), {kDone}));

  r = RunTool(kT16c, {"compile", "--simulate", "-o", image, source});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.OutLines(),
            Concat(Progress(source),
                   {source, "7(warning): симуляция команды SetDirectZrState не возможна", "     ", kDone}));
  EXPECT_EQ(ReadFile(image).size(), 57344u) << "status 2 still writes the image";
}

// A ray function Zone whose body is `body` (one line each), from line 7.
std::string ZoneWithBody(const std::vector<std::string>& body) {
  std::vector<std::string> lines = {"VERSION = 1.0;", "NAME = \"Limits\";", "FLAG f;",
                                    "function Zone ({SHL, z, \"Loop\", \"The loop\"})", "{", "    NAME = \"Zone\";"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("}");
  return Source(lines);
}

std::vector<std::string> Repeat(std::size_t n, const std::string& line) { return std::vector<std::string>(n, line); }

std::vector<std::string> NestedIfs(std::size_t depth) {
  return Concat(Concat(Repeat(depth, "if (f == FLAG_ON) {"), {"f = FLAG_OFF;"}), Repeat(depth, "}"));
}

// The command area holds records 1..3277, and IF nests 24 deep.
TEST_F(CompileCommand, Limits) {
  const std::string overflow = "размер системной конфигурации превысил 57344 байт";
  struct Case {
    const char* what;
    std::vector<std::string> body;
    int status;
    std::vector<std::string> errors;  // message lines, each after the file line
    std::uint32_t record3277 = 0;     // the opcode of the last record, in a written image
  };
  const Case cases[] = {
      // 3276 commands and the end of the list fill records 1..3277.
      {"3277 records", Repeat(3276, "    f = FLAG_ON;"), 0, {}, 0},
      // The end of the list is the 3278th; the parse ends at the next token.
      {"3278 records", Repeat(3277, "    f = FLAG_ON;"), 3,
       {"3284(error): " + overflow, "3284(error): элемент '}' не уместен"}},
      {"24 levels", NestedIfs(24), 0, {}, 0xFFFFFFFF},
      {"25 levels", NestedIfs(25), 3, {"31(error): Уровень вложенности превышает максимально допустимую величину 25"}},
  };
  for (const Case& c : cases) {
    const std::string source = dir.Write("limits.t16", ZoneWithBody(c.body)).string();
    const std::string image = (dir.path() / "limits.dat").string();
    std::filesystem::remove(image);
    const ToolResult r = RunTool(kT16c, {"compile", "-o", image, source});
    EXPECT_EQ(r.status, c.status) << c.what;
    std::vector<std::string> expected = Progress(source);
    for (const std::string& error : c.errors) expected = Concat(expected, {source, error, "     "});
    expected.push_back(c.status == 0 ? kDone : kFailed);
    EXPECT_EQ(r.OutLines(), expected) << c.what;
    EXPECT_EQ(std::filesystem::exists(image), c.status == 0) << c.what;
    if (c.status == 0) {
      const std::string bytes = ReadFile(image);
      ASSERT_EQ(bytes.size(), 57344u) << c.what;
      std::uint32_t opcode = 0;
      for (int i = 3; i >= 0; --i) opcode = (opcode << 8) | static_cast<std::uint8_t>(bytes[57332 + i]);
      EXPECT_EQ(opcode, c.record3277) << c.what;
      EXPECT_EQ(bytes.substr(57340, 2), "\xFF\xFF") << c.what << ": bytes 57340 and 57341 are never written";
    }
  }
}

TEST_F(CompileCommand, MissingSourceIsStatus5) {
  const std::string source = (dir.path() / "missing.t16").string();
  const std::string image = (dir.path() / "code.dat").string();
  const ToolResult r = RunTool(kT16c, {"compile", "-o", image, source});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.OutLines(), (std::vector<std::string>{
                              Progress(source)[0],
                              Progress(source)[1],
                              source,
                              "0(error): Preprocessor: ошибка открытия файла \"" + source + "\"",
                              "     ",
                          }));
  EXPECT_FALSE(std::filesystem::exists(image));
}

TEST_F(CompileCommand, OutputIntoAMissingFolderIsReported) {
  const std::string source = dir.Write("zone.t16", Program("    f = FLAG_ON;")).string();
  const std::string image = (dir.path() / "no" / "code.dat").string();
  const ToolResult r = RunTool(kT16c, {"compile", "-o", image, source});
  EXPECT_EQ(r.status, 73);
  EXPECT_EQ(r.OutLines().back(), kDone);
#if defined(_WIN32)
  // The system words the reason, and Windows and Wine word it differently.
  EXPECT_EQ(r.err.rfind("t16c: cannot write '" + image + "': ", 0), 0u) << r.err;
#else
  EXPECT_EQ(r.err, "t16c: cannot write '" + image + "': No such file or directory\n");
#endif
}

// Any file of the project is refused as the target, however it is named,
// and stays as it was.
TEST_F(CompileCommand, AnIncludedFileIsNoTarget) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(T16_EXAMPLES_DIR) / "split", dir.path());
  const std::string source = (dir.path() / "main.t16").string();
#if !defined(_WIN32)  // Windows gives symbolic links to administrators only
  fs::create_symlink("zones.t16", dir.path() / "zones-link.t16");
#endif
  struct Case {
    const char* target;
    const char* included;  // the name the message gives
  };
  const Case cases[] = {
      {"declarations.t16", "declarations.t16"},
      {"messages.t16", "messages.t16"},  // included by an included file
      {"zones.t16", "zones.t16"},
#if !defined(_WIN32)
      {"zones-link.t16", "zones.t16"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const fs::path target = dir.path() / c.target;
    const std::string before = ReadFile(target);
    const ToolResult r = RunTool(kT16c, {"compile", "-o", target.string(), source});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "t16c: -o names the included file '" + (dir.path() / c.included).string() + "'");
    EXPECT_EQ(ReadFile(target), before);
  }
  // The same project may still write its image beside its files.
  EXPECT_EQ(RunTool(kT16c, {"compile", "-o", (dir.path() / "code.dat").string(), source}).status, 0);
}

// FIFOs and device nodes are POSIX matters.
#if !defined(_WIN32)
// What -o names when it is no regular file: refused and left as it is, or,
// for a dangling link, written through with the link kept.
TEST_F(CompileCommand, OutputThatIsNoRegularFile) {
  namespace fs = std::filesystem;
  const std::string source = dir.Write("zone.t16", Program("    f = FLAG_ON;")).string();
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // The same device as /dev/null, so that a fault replaces nothing real.
  const bool device = ::mknod((dir.path() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (!device) std::printf("no device node made: not root\n");
  fs::create_symlink("fifo", dir.path() / "fifo-link");
  for (const char* name : {"folder", "fifo", "null", "fifo-link"}) {
    SCOPED_TRACE(name);
    const fs::path target = dir.path() / name;
    if (!fs::exists(fs::symlink_status(target))) continue;
    const auto type = fs::symlink_status(target).type();
    const ToolResult r = RunTool(kT16c, {"compile", "-o", target.string(), source}, "", {.seconds = 10});
    EXPECT_EQ(r.status, 73);
    EXPECT_EQ(r.OutLines().back(), kDone);
    EXPECT_EQ(r.err, "t16c: cannot write '" + target.string() + "': not a regular file\n");
    EXPECT_EQ(fs::symlink_status(target).type(), type);
  }

  fs::create_directory(dir.path() / "images");
  fs::create_symlink("images/code.dat", dir.path() / "dangling");
  const ToolResult r = RunTool(kT16c, {"compile", "-o", (dir.path() / "dangling").string(), source});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling"));
  EXPECT_EQ(ReadFile(dir.path() / "images" / "code.dat").size(), 57344u);
}
#endif

// Killing by signal is a POSIX matter.
#if !defined(_WIN32)
// kill -9 at random moments of a compilation with -o: the target is always
// the old file or the whole new image, a killed run's temporary never
// outlives the next run, and nothing is left once a run completes.
TEST_F(CompileCommand, KilledAtAnyMomentTheTargetIsOldOrNew) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(T16_EXAMPLES_DIR) / "split", dir.path());
  const std::string source = (dir.path() / "main.t16").string();
  const fs::path target = dir.path() / "code.dat";
  ASSERT_EQ(RunTool(kT16c, {"compile", "-o", target.string(), source}).status, 0);
  const std::string fresh = ReadFile(target);
  ASSERT_EQ(fresh.size(), 57344u);
  const std::string old = "the image of yesterday";

  // Whatever is there besides the project and its image.
  auto temporaries = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      count += name != "code.dat" && entry.path().extension() != ".t16";
    }
    return count;
  };
  auto spawn = [&] {
    std::vector<std::string> args = {kT16c, "compile", "-o", target.string(), source};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
  };

  // The moments range over a whole run, measured first.
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = spawn();
  ASSERT_GT(timed, 0);
  ::waitpid(timed, nullptr, 0);
  const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  std::mt19937 random(12);
  std::uniform_int_distribution<long> moment(0, runUs + runUs / 4);

  int oldSeen = 0, newSeen = 0;
  for (int kill = 0; kill < 300; ++kill) {
    dir.Write("code.dat", old);
    const pid_t pid = spawn();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string now = ReadFile(target);
    ASSERT_TRUE(now == old || now == fresh) << "kill " << kill << ": " << now.size() << " bytes";
    (now == old ? oldSeen : newSeen)++;
    ASSERT_LE(temporaries(), 1) << "kill " << kill << ": a temporary outlived the next run";
  }
  std::printf("target old after %d kills, new after %d\n", oldSeen, newSeen);
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 0);
  ASSERT_EQ(RunTool(kT16c, {"compile", "-o", target.string(), source}).status, 0);
  EXPECT_EQ(temporaries(), 0);
  EXPECT_EQ(ReadFile(target), fresh);
}
#endif

// The command line itself, before anything is compiled.
TEST_F(CompileCommand, CommandLine) {
  const std::string source = dir.Write("zone.t16", Program("    f = FLAG_ON;")).string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errFirstLine;  // empty: nothing on standard error
  };
  const Case cases[] = {
      {{}, 64, "t16c: no command given"},
      {{"frobnicate"}, 64, "t16c: unknown command 'frobnicate'"},
      {{"compile"}, 64, "t16c: no SOURCE given"},
      {{"compile", "-o"}, 64, "t16c: -o needs a file name"},
      {{"compile", "-o", "a.dat", "-o", "b.dat", source}, 64, "t16c: -o given twice"},
      {{"compile", "--fast", source}, 64, "t16c: unknown option '--fast'"},
      {{"compile", source, source}, 64, "t16c: more than one SOURCE"},
      {{"compile", "-o", source, source}, 64, "t16c: -o names the source file '" + source + "'"},
      {{"--help"}, 0, ""},
      {{"compile", "--help"}, 0, ""},
  };
  for (const Case& c : cases) {
    const ToolResult r = RunTool(kT16c, c.args);
    std::string what;
    for (const std::string& a : c.args) what += a + ' ';
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.errFirstLine) << what;
    if (c.status == 64) {
      EXPECT_NE(r.err.find("usage: t16c"), std::string::npos) << what;
      EXPECT_EQ(r.out, "") << what;
    } else {
      EXPECT_NE(r.out.find("compile [--simulate] [-o FILE] SOURCE"), std::string::npos) << what;
    }
  }
  EXPECT_EQ(ReadFile(source), Program("    f = FLAG_ON;")) << "-o naming the source left it alone";

  const ToolResult version = RunTool(kT16c, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "t16c 0.1.0\n");
}

}  // namespace
}  // namespace t16
