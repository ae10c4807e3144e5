// t16c dump, run on code files that t16c compile wrote and on damaged ones.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "image/cp1251.h"
#include "image/crc16.h"
#include "image/image_layout.h"
#include "tests/cli/run_tool.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunTool;
using testing::Source;
using testing::TempDir;
using testing::ToolResult;

// Compiles small programs and the example programs with t16c, dumps the resulting code files and
// compares the listing or the error text. The tests share the DumpCommand fixture, whose folder
// holds the files they make. Some start from a good image and change its length or bytes, since
// dump checks both length and checksum. Exit status 64 stands for wrong usage, 65 for a file with
// wrong contents and 66 for one that cannot be read or is not a regular file.
const std::string kT16c = T16C_PATH;

// Formats the checksum stored in a code file, low byte first: bytes 0x34 0x12 give "0x1234". It
// reads what the image holds and computes nothing.
std::string Checksum(const std::string& code) {
  char text[8];
  // Where char is signed, a byte such as 0x9A would without the cast widen to a negative int and
  // set the high bits of the result.
  std::snprintf(text, sizeof text, "0x%04X",
                static_cast<unsigned char>(code[layout::CRC_OFFSET]) |
                    (static_cast<unsigned char>(code[layout::CRC_OFFSET + 1]) << 8));
  return text;
}

class DumpCommand : public ::testing::Test {
 protected:
  // Compiles source into a code file in the test's directory.
  fs::path CodeFile(const fs::path& source) {
    // The name comes from the stem alone, so each main.t16 compiles to the same main.dat and
    // replaces the one before; dump an image before the next such call.
    const fs::path code = dir.path() / (source.stem().string() + ".dat");
    const ToolResult compiled = RunTool(kT16c, {"compile", "-o", code.string(), source.string()});
    EXPECT_EQ(compiled.status, 0) << compiled.out;
    return code;
  }

  TempDir dir;
};

TEST_F(DumpCommand, ListsEveryPartOfTheImage) {
  const fs::path source = dir.Write("store.t16", Source({
      "VERSION = 2.7;",
      "NAME = \"Склад\";",
      "FLAG g; TIMER t;",
      "MESSAGE m(\"Тревога\", \"ТРЕВ\", 7, TERM_SOUND_ALARM1, MSG_TYPE_ALARM);",
      "EVENT e(\"Вскрытие\", \"Вскр\");",
      "function Before() { g = FLAG_OFF; }",
      "function Zone({SHL, z, \"Шлейф\", \"Шлейф зоны\"}, {KEY, k, \"Ключ\", \"\"}) {",
      "  NAME = \"Зона\";",
      "  FLAG a;",
      "  if (z == SHL_SRABOTAL) { Message(m, CURRENT_RAY, k); Event(e, CURRENT_RAY); } else a = FLAG_ON;",
      "}",
      "function After() { SetTmr(t, 30); }",
  }));
  const fs::path code = CodeFile(source);
  const ToolResult dump = RunTool(kT16c, {"dump", code.string()});
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.err, "");
  // Command numbers run on through all the functions. A skip counts from the command after it: n=3
  // at 6 leads to 6 + 1 + 3 = 10, the else branch, and n=1 at 9 leads to 11, past it. The checksum
  // line is taken from the image, so it follows any change in the compiled bytes.
  const std::vector<std::string> expected = {
      "version 2.7",
      "name \"Склад\"",
      "global timers 1, global flags 1",
      "checksum " + Checksum(ReadFile(code)),
      "",
      "messages:",
      "  0 \"Тревога\" \"ТРЕВ\" number 7 sound 3 type 0",
      "",
      "events:",
      "  0 \"Вскрытие\" \"Вскр\"",
      "",
      "ray functions:",
      "  0 \"Зона\" local timers 0, local flags 1, start 3",
      "    parameter 0 SHL \"Шлейф\" \"Шлейф зоны\"",
      "    parameter 1 KEY \"Ключ\" \"\"",
      "",
      "commands of Before, from 1:",
      "     1  SetGlobalFlag W1=0 C=0",
      "     2  EndOfCommandSet",
      "",
      "commands of ray function 0 \"Зона\", from 3:",
      "     3  ShlStateConst A=4",
      "     4  ShlParamState A=0",
      "     5  EqualOperation",
      "     6  SkipIfFalse n=3 -> 10",
      "     7  ShowMessage A=0 B=255 C=129",
      "     8  ShowEvent A=0 B=255",
      "     9  SkipCommands n=1 -> 11",
      "    10  SetLocalFlag W1=0 C=1",
      "    11  EndOfCommandSet",
      "",
      "commands of After, from 12:",
      "    12  SetGlobalTimer W1=0 W2=30",
      "    13  EndOfCommandSet",
  };
  EXPECT_EQ(dump.OutLines(), expected);
}

// The names and parameter texts a program's source gives, as the dump
// quotes them: NAME lines and { kind , name , "title" , "description" }.
std::vector<std::string> TextsOfSource(const std::string& utf8) {
  // Names come first and parameters after them, not in source order, so a caller may only look for
  // each text by itself. The patterns know nothing of comments: a NAME line that is commented out
  // is collected too.
  std::vector<std::string> texts;
  static const std::regex name(R"re((?:NAME|ИМЯ)\s*=\s*"([^"]*)")re");
  for (std::sregex_iterator m(utf8.begin(), utf8.end(), name), end; m != end; ++m)
    texts.push_back("\"" + (*m)[1].str() + "\"");
  // The two texts are joined by one space, as in a parameter line of the dump: {KEY, k, "Ключ",
  // ""} gives "Ключ" "".
  static const std::regex parameter(R"re(\{\s*[^\s,{}]+\s*,\s*[^\s,{}]+\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\})re");
  for (std::sregex_iterator m(utf8.begin(), utf8.end(), parameter), end; m != end; ++m)
    texts.push_back("\"" + (*m)[1].str() + "\" \"" + (*m)[2].str() + "\"");
  return texts;
}

// Every example compiles through t16c, and its dump shows the program's
// name, the ray types and every parameter's title and description.
TEST_F(DumpCommand, ExamplesListWhatTheirSourcesSay) {
  const fs::path root = T16_EXAMPLES_DIR;
  std::vector<fs::path> programs;
  if (fs::is_directory(root)) {
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().extension() == ".t16") programs.push_back(entry.path());
      if (entry.is_directory() && fs::exists(entry.path() / "main.t16")) programs.push_back(entry.path() / "main.t16");
    }
  }
  if (programs.empty()) GTEST_SKIP() << "no example programs";
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.string());
    // A program in a folder of its own includes the other files there.
    std::string utf8;
    // All .t16 files of the folder are read, whether or not main.t16 includes them, so an unused
    // file with names of its own would fail the test. The conversion must come before the search,
    // as the patterns and the dump are in UTF-8.
    if (program.filename() == "main.t16") {
      for (const auto& entry : fs::directory_iterator(program.parent_path()))
        if (entry.path().extension() == ".t16") utf8 += Cp1251ToUtf8(ReadFile(entry.path()));
    } else {
      utf8 = Cp1251ToUtf8(ReadFile(program));
    }
    const ToolResult dump = RunTool(kT16c, {"dump", CodeFile(program).string()});
    EXPECT_EQ(dump.status, 0) << dump.err;
    const std::vector<std::string> texts = TextsOfSource(utf8);
    // Without this, a source in which the patterns find nothing would pass with no text checked.
    EXPECT_FALSE(texts.empty());
    for (const std::string& text : texts) EXPECT_NE(dump.out.find(text), std::string::npos) << text;
  }
}

struct BadFileCase {
  const char* what;
  std::size_t size;
  bool damageCrc;
  // Left empty for the damaged checksum, whose message is built in the loop from the real values.
  std::string error;  // with FILE for the path
};

TEST_F(DumpCommand, RefusesFilesThatAreNoCodeFiles) {
  const std::string good = ReadFile(CodeFile(dir.Write("small.t16", Source({
      "VERSION = 1.0;", "NAME = \"S\";", "FLAG g;", "function f({SHL, s, \"a\", \"b\"}) { NAME = \"R\"; }"}))));
  ASSERT_EQ(good.size(), layout::CONFIG_IMAGE_SIZE);
  const std::string crc = Checksum(good);
  const BadFileCase cases[] = {
      {"one byte short", layout::CONFIG_IMAGE_SIZE - 1, false, "t16c: 'FILE' is 57343 bytes long, a code file is 57344\n"},
      {"one byte more", layout::CONFIG_IMAGE_SIZE + 1, false, "t16c: 'FILE' is 57345 bytes long, a code file is 57344\n"},
      {"empty", 0, false, "t16c: 'FILE' is 0 bytes long, a code file is 57344\n"},
      {"a changed byte", layout::CONFIG_IMAGE_SIZE, true, ""},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    // A shorter size cuts the end off; a longer one adds 0xFF and leaves the good image whole in
    // front, so a matching checksum does not excuse a wrong length.
    bytes.resize(c.size, '\xFF');
    std::string error = c.error;
    if (c.damageCrc) {
      bytes[layout::CONFIG_NAME_OFFSET] ^= 1;  // the name "S" becomes "R"
      char text[128];
      std::snprintf(text, sizeof text, "t16c: 'FILE' holds checksum %s, its bytes give 0x%04X\n", crc.c_str(),
                    Crc16(reinterpret_cast<const std::uint8_t*>(bytes.data()), layout::CRC_COVERED_SIZE));
      error = text;
    }
    const fs::path file = dir.Write("bad.dat", bytes);
    // The path goes in after formatting, so its length does not count against text[128]. Each
    // message must contain FILE, or replace would throw for npos.
    error.replace(error.find("FILE"), 4, file.string());
    const ToolResult dump = RunTool(kT16c, {"dump", file.string()});
    EXPECT_EQ(dump.status, 65);
    EXPECT_EQ(dump.out, "");
    EXPECT_EQ(dump.err, error);
  }
}

// A code file made by hand with control bytes in its name: the listing
// shows them escaped, so that nothing reaches the terminal as a command.
TEST_F(DumpCommand, ControlBytesInTheImagesTextsAreEscaped) {
  std::string bytes = ReadFile(CodeFile(dir.Write("small.t16", Source({
      "VERSION = 1.0;", "NAME = \"S\";", "FLAG g;", "function f({SHL, s, \"a\", \"b\"}) { NAME = \"R\"; }"}))));
  ASSERT_EQ(bytes.size(), layout::CONFIG_IMAGE_SIZE);
  // Five bytes replace five, so nothing behind them moves: ESC, three printable characters and
  // BEL.
  bytes.replace(layout::CONFIG_NAME_OFFSET, 5, "\x1B]0;\x07");
  // The checksum must match the changed bytes, or dump would refuse the file with status 65 and
  // list nothing. It is stored low byte first, as Checksum reads it.
  const std::uint16_t crc = Crc16(reinterpret_cast<const std::uint8_t*>(bytes.data()), layout::CRC_COVERED_SIZE);
  bytes[layout::CRC_OFFSET] = static_cast<char>(crc & 0xFF);
  bytes[layout::CRC_OFFSET + 1] = static_cast<char>(crc >> 8);
  const ToolResult dump = RunTool(kT16c, {"dump", dir.Write("hand.dat", bytes).string()});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("name \"\\x1B]0;\\x07\"\n"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find('\x1B'), std::string::npos);
}

TEST_F(DumpCommand, MissingFileAndUsage) {
  const std::string missing = (dir.path() / "none.dat").string();
  const ToolResult absent = RunTool(kT16c, {"dump", missing});
  EXPECT_EQ(absent.status, 66);
  EXPECT_EQ(absent.err, "t16c: cannot read '" + missing + "'\n");

  const ToolResult none = RunTool(kT16c, {"dump"});
  EXPECT_EQ(none.status, 64);
  EXPECT_EQ(none.err.substr(0, none.err.find('\n')), "t16c: no CODEFILE given");

  const ToolResult help = RunTool(kT16c, {"dump", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, "usage: t16c dump CODEFILE\n");
}

// FIFOs and device nodes are POSIX matters.
#if !defined(_WIN32)
// Only a regular file is read, and no more of it than a code file: a
// folder, a FIFO without a writer or an endless device end the command at
// once, within a memory limit far below what reading them would take.
TEST_F(DumpCommand, WhatIsNoFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  for (const fs::path& path : {dir.path() / "folder", dir.path() / "fifo", fs::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never ends;
    // the limits of 256 MiB and 10 seconds keep such a case from holding up the test run.
    const ToolResult dump = RunTool(kT16c, {"dump", path.string()}, "", {.memoryBytes = 256u << 20, .seconds = 10});
    EXPECT_EQ(dump.status, 66);
    EXPECT_EQ(dump.out, "");
    EXPECT_EQ(dump.err, "t16c: '" + path.string() + "' is not a regular file\n");
  }
  // A huge file is judged by its length, not read.
  const fs::path huge = dir.path() / "huge.dat";
  {
    // The inner block closes the stream, so the file has its full length before dump looks at it.
    std::ofstream out(huge, std::ios::binary);
    // Seeking to 2^30 - 1 and writing one byte gives a length of 1073741824, four times the memory
    // limit; file systems with sparse files store hardly any of it.
    out.seekp((std::streamoff{1} << 30) - 1);
    out.put('\0');
  }
  const ToolResult dump = RunTool(kT16c, {"dump", huge.string()}, "", {.memoryBytes = 256u << 20, .seconds = 10});
  EXPECT_EQ(dump.status, 65);
  EXPECT_EQ(dump.err, "t16c: '" + huge.string() + "' is 1073741824 bytes long, a code file is 57344\n");
}
#endif

}  // namespace
}  // namespace t16
