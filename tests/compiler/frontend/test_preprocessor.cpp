// The preprocessor on real files in a scratch directory: comments, includes,
// defines, the markers it leaves and every message it reports.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "tests/support/temp_dir.h"
#include "platform/utf8_path.h"
#include "image/cp1251.h"
#include "compiler/parser/driver.h"
#include "compiler/parser/lexer.h"
#include "compiler/frontend/preprocessor.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;

class PreprocessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path made = testing::MakeTempDir("t16-preprocessor-");
    ASSERT_FALSE(made.empty());
    dir = made.generic_string() + "/";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }

  // Writes a file of Windows-1251 bytes given as UTF-8 text.
  void Write(const std::string& name, const std::string& utf8) { WriteBytes(name, Utf8ToCp1251(utf8)); }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    const fs::path file = PathFromUtf8(dir + name);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  PreprocessedSource Run(const std::string& source = "main.t16") {
    ResetCompilerState(state, dir + source);
    return Preprocess(state, dir + source);
  }

  // A name as the tests write it: relative to the scratch directory.
  std::string Short(std::string text) const {
    for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "");
    return text;
  }
  // Each diagnostic as "file|line(kind): text".
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (std::size_t slot = 2; slot < MessageList::kSlots && state.messages[slot] != MessageList::kUnused; slot += 3) {
      out.push_back(Short(state.messages[slot - 1] + "|" + state.messages[slot]));
    }
    return out;
  }
  // The preprocessed text after the markers at its top, as UTF-8.
  std::string Body(const PreprocessedSource& source) const {
    const std::string top = "\n#line 0 \"" + dir + "main.t16\"\n";
    const std::size_t at = source.text.find(top);
    return at == std::string::npos ? "(no top marker) " + source.text : Cp1251ToUtf8(source.text.substr(at + top.size()));
  }
  struct SourceAndBody {
    const char* source;
    const char* body;  // "@" stands for the scratch directory
  };
  // Each source, as main.t16, comes out without an error as its body.
  void ExpectBodies(std::initializer_list<SourceAndBody> cases) {
    for (const auto& c : cases) {
      Write("main.t16", c.source);
      const PreprocessedSource out = Run();
      EXPECT_FALSE(out.failed) << c.source;
      std::string body = c.body;
      for (std::size_t at; (at = body.find('@')) != std::string::npos;) body.replace(at, 1, dir);
      EXPECT_EQ(Body(out), body) << c.source;
    }
  }
  // Every token of the preprocessed text with the file and line it reports at.
  std::string Positions(const PreprocessedSource& source) {
    SetLexerInput(state, source.text);
    std::string out;
    for (int guard = 0; guard < 10000; ++guard) {
      TokenValue value;
      const int code = NextToken(state, value);
      if (code == TOK_END_OF_FILE || code == TOK_YYEOF) break;
      out += Short(state.currentFileName) + ":" + std::to_string(state.currentLine) + ":" +
             Cp1251ToUtf8(state.lexer.tokenText) + " ";
    }
    return out;
  }

  std::string dir;
  CompilerState state;
};

TEST_F(PreprocessorTest, SourceWithoutDirectivesComesOutAsItself) {
  Write("main.t16", "FLAG a;\n\nfunction f\n");
  const PreprocessedSource out = Run();
  EXPECT_FALSE(out.failed);
  EXPECT_TRUE(out.opened);
  EXPECT_EQ(out.text, "\n#line 0 \"" + dir + "main.t16\"\nFLAG a;\n\nfunction f\n");
  EXPECT_EQ(Positions(out), "main.t16:1:FLAG main.t16:1:a main.t16:1:; main.t16:3:function main.t16:3:f ");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PreprocessorTest, CommentsBecomeBlanks) {
  const struct {
    const char* source;
    const char* body;
  } cases[] = {
      {"a // c\nb", "a   \nb"},
      {"x // last line, no newline", "x   "},
      {"a /* 1\n2\n3 */ b", "a     \n \n     b"},
      {"/*/ x */y", "        y"},
      {"a/**/b", "a    b"},
      {"\"a // b\" c", "\"a   "},
      {"\"a /* b */ c\"", "\"a         c\""},
      {"*/ x", "*/ x"},
      {"a / b", "a / b"},
  };
  for (const auto& c : cases) {
    Write("main.t16", c.source);
    EXPECT_EQ(Body(Run()), c.body) << c.source;
    EXPECT_TRUE(Messages().empty()) << c.source;
  }
}

TEST_F(PreprocessorTest, LinesSurviveBlockCommentsIncludesAndDefines) {
  Write("main.t16",
        "x1 /* one\n"
        "two\n"
        "three */ x3\n"
        "#include \"b.t16\"\n"
        "x5\n"
        "#define LONG a \\\n"
        "   b\n"
        "LONG x8\n");
  Write("b.t16", "y1\n\ny3");
  const PreprocessedSource out = Run();
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(Positions(out),
            "main.t16:1:x1 main.t16:3:x3 b.t16:1:y1 b.t16:3:y3 main.t16:5:x5 main.t16:8:a main.t16:8:b main.t16:8:x8 ");
}

TEST_F(PreprocessorTest, IncludeWritesTheMarkersAsDocumented) {
  Write("main.t16", "x1\nx2\nx3\nx4\n#include \"b.t16\" \nx6\n");
  Write("b.t16", "y1\ny2");
  const PreprocessedSource out = Run();
  EXPECT_EQ(Body(out), "x1\nx2\nx3\nx4\n#line 0 \"" + dir + "b.t16\"\ny1\ny2\n#line 5 \"" + dir + "main.t16\" \nx6\n");
  EXPECT_EQ(Positions(out), "main.t16:1:x1 main.t16:2:x2 main.t16:3:x3 main.t16:4:x4 b.t16:1:y1 b.t16:2:y2 main.t16:6:x6 ");
}

// The whole text of nested includes, markers and all, also where it breaks
// off: at the "#" of the directive that failed, in a file read after others
// that include files of their own.
TEST_F(PreprocessorTest, NestedIncludesWriteTheWholeText) {
  Write("main.t16", "m1\n#include \"b.t16\"\nm3");
  Write("b.t16", "b1\n#include \"c.t16\"\nb3\n#include \"d.t16\"\nb5");
  Write("c.t16", "c1\r\nc2 /* c */");
  const std::string passes = "\n#line 0 \"@OutIncludeFile.prp\"\n";
  const std::string upToD =
      "\n#line 0 \"@main.t16\"\nm1\n#line 0 \"@b.t16\"\nb1\n#line 0 \"@c.t16\"\nc1\nc2        \n#line 2 \"@b.t16\"\nb3\n#line 0 \"@d.t16\"\n";
  const struct {
    const char* d;
    bool fails;
    std::string text;
  } cases[] = {
      {"d1", false, passes + passes + passes + upToD + "d1\n#line 4 \"@b.t16\"\nb5\n#line 2 \"@main.t16\"\nm3"},
      {"d1\n#line x", true, passes + passes + passes + upToD + "d1\n#"},
      {"d1\n#include \"e.t16\"", true, passes + passes + passes + upToD + "d1\n#"},
      {"d1\n#include \"c.t16\"", true, passes + passes + passes + upToD + "d1\n#"},
      {"d1\n/* open", true, passes + passes + upToD.substr(0, upToD.rfind("#line 0")) + "#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    Write("d.t16", c.d);
    const PreprocessedSource out = Run();
    EXPECT_EQ(out.failed, c.fails);
    std::string text = c.text;
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
    EXPECT_EQ(out.text, text);
  }
}

TEST_F(PreprocessorTest, NestedIncludesNameTheirOwnFiles) {
  Write("main.t16", "m1\n#include \"b.t16\"\nm3");
  Write("b.t16", "b1\nb2\n  #  include\t\"sub/c.t16\"\nb4");
  Write("sub/c.t16", "c1");
  const PreprocessedSource out = Run();
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(Positions(out), "main.t16:1:m1 b.t16:1:b1 b.t16:2:b2 sub/c.t16:1:c1 b.t16:4:b4 main.t16:3:m3 ");
}

// The project's files, as the tools that must not overwrite any of them see
// them: the source, then each included file once, in the order of the
// includes, also when the preprocessing fails further on.
TEST_F(PreprocessorTest, ProjectFilesAreTheSourceThenEachIncludeInOrder) {
  Write("b.t16", "#include \"sub/c.t16\"\n");
  Write("sub/c.t16", "c");
  Write("d.t16", "d");
  struct Case {
    const char* source;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"m", {"main.t16"}},
      {"#include \"b.t16\"\n#include \"d.t16\"", {"main.t16", "b.t16", "sub/c.t16", "d.t16"}},
      {"#include \"d.t16\"\n#include \"sub\\c.t16\"\n#include \"d.t16\"", {"main.t16", "d.t16", "sub/c.t16"}},
      {"#include \"d.t16\"\n#include \"missing.t16\"\n#include \"b.t16\"", {"main.t16", "d.t16"}},
  };
  for (const Case& c : cases) {
    Write("main.t16", c.source);
    Run();
    std::vector<std::string> files;
    for (const std::string& path : state.projectFiles) files.push_back(Short(path));
    EXPECT_EQ(files, c.files) << c.source;
  }
}

TEST_F(PreprocessorTest, IncludeNamesOnThisPlatform) {
  Write("sub/b.t16", "b");
  Write("модуль.t16", "м");
  Write("я.t16", "я");  // a name too short to be read a word at a time
  Write("main.t16", "#include \"sub\\b.t16\"\n#include \"модуль.t16\"\n#include \"я.t16\"\n#include \"" + dir +
                        "abs.t16\"\n");
  Write("abs.t16", "abs");
  const PreprocessedSource out = Run();
  EXPECT_FALSE(out.failed);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Positions(out), "sub/b.t16:1:b модуль.t16:1:м я.t16:1:я abs.t16:1:abs ");
}

TEST_F(PreprocessorTest, IncludeAndMarkerErrors) {
  const struct {
    std::vector<std::pair<std::string, std::string>> files;  // main.t16 first
    std::vector<std::string> messages;
  } cases[] = {
      {{{"main.t16", "\n#include b.t16\n"}}, {"main.t16|2(error): ошибка параметра директивы #include"}},
      {{{"main.t16", "#include \"b\n.t16\"\n"}}, {"main.t16|1(error): ошибка параметра директивы #include"}},
      {{{"main.t16", "#include \"missing.t16\""}}, {"main.t16|1(error): не найден файл \"missing.t16\""}},
      {{{"main.t16", "#include \"sub\""}, {"sub/x.t16", ""}}, {"main.t16|1(error): не найден файл \"sub\""}},
      {{{"main.t16", "x\n#include \"main.t16\""}}, {"main.t16|2(error): многократное включение файла \"main.t16\""}},
      {{{"main.t16", "#include \"b.t16\"\n#include \"b.t16\""}, {"b.t16", "b"}},
       {"main.t16|2(error): многократное включение файла \"b.t16\""}},
      {{{"main.t16", "#include \"b.t16\"\n#include \"c.t16\""}, {"b.t16", "b"}, {"c.t16", "c\n\n#include \"b.t16\""}},
       {"c.t16|3(error): многократное включение файла \"b.t16\""}},
      {{{"main.t16", "#include \"b.t16\""}, {"b.t16", "b\n/* open\n"}}, {"b.t16|2(error): не закрыт комментарий"}},
      {{{"main.t16", "a\n#line x\n"}}, {"main.t16|2(error): путь к компилируемому файлу не определен"}},
      {{{"main.t16", "#include \"b.t16\""}, {"b.t16", "\n\n#line 7 \"b.t16\"\n#line 8\n"}},
       {"b.t16|8(error): путь к компилируемому файлу не определен"}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    for (const auto& [name, text] : c.files) Write(name, text);
    const PreprocessedSource out = Run();
    EXPECT_TRUE(out.failed) << c.files[0].second;
    EXPECT_TRUE(out.opened) << c.files[0].second;
    EXPECT_EQ(Messages(), c.messages) << c.files[0].second;
  }
}

TEST_F(PreprocessorTest, SourceThatCannotBeReadLeavesNothingToOpen) {
  PreprocessedSource out = Run("absent.t16");
  EXPECT_TRUE(out.failed);
  EXPECT_FALSE(out.opened);
  EXPECT_EQ(Messages(), std::vector<std::string>{"absent.t16|0(error): Preprocessor: ошибка открытия файла \"absent.t16\""});
}

// A main or included file past the limit the application also keeps is a
// diagnostic, not a read that runs on; a file of exactly the limit is read.
TEST_F(PreprocessorTest, FilesPastTheSizeLimitAreReported) {
  const std::string atLimit = "VERSION = 1.0;" + std::string(kMaxSourceFileBytes - 14, ' ');
  const std::string pastLimit = atLimit + " ";
  const struct {
    std::string main;
    std::string included;
    std::vector<std::string> messages;
    bool failed;
  } cases[] = {
      {atLimit, "", {}, false},
      {"#include \"inc.t16\"\n", atLimit, {}, false},
      {pastLimit, "", {"main.t16|0(error): размер файла \"main.t16\" больше допустимого (4 МБ)"}, true},
      {"\n#include \"inc.t16\"\n", pastLimit, {"main.t16|2(error): размер файла \"inc.t16\" больше допустимого (4 МБ)"}, true},
  };
  for (const auto& c : cases) {
    WriteBytes("main.t16", c.main);
    WriteBytes("inc.t16", c.included);
    const PreprocessedSource out = Run();
    EXPECT_EQ(out.failed, c.failed) << c.messages.size();
    EXPECT_TRUE(out.opened);
    EXPECT_EQ(Messages(), c.messages);
  }
  // Through the driver: a failed compilation with its diagnostic, not a
  // source that did not open.
  WriteBytes("main.t16", pastLimit);
  EXPECT_EQ(Compile(state, dir + "main.t16", false), kCompileFailed);
}

// The main file did open: its unclosed comment is an error like any other,
// reported at the line where the comment begins.
TEST_F(PreprocessorTest, UnclosedCommentInTheMainFileFailsWithItsDiagnostic) {
  Write("main.t16", "a\n/* never\nclosed");
  const PreprocessedSource out = Run();
  EXPECT_TRUE(out.failed);
  EXPECT_TRUE(out.opened);
  EXPECT_EQ(Messages(), std::vector<std::string>{"main.t16|2(error): не закрыт комментарий"});
}

// Lines are counted in blocks of many bytes at once: long runs of newlines,
// where every byte counts, and runs that end anywhere within a block, are
// counted to the line before an include and before an unclosed comment.
TEST_F(PreprocessorTest, LinesAreCountedAcrossLongStretches) {
  const struct {
    std::size_t lines;
    const char* line;
  } cases[] = {{0, ""}, {1, ""}, {15, ""}, {16, ""}, {17, ""}, {4079, ""}, {4080, ""}, {4081, ""}, {9000, ""},
               {5, "abc"}, {1400, "ab"}, {1021, "a b c d e f g"}};
  Write("b.t16", "y");
  for (const auto& c : cases) {
    std::string prefix;
    for (std::size_t k = 0; k < c.lines; ++k) prefix.append(c.line).append(1, '\n');
    SCOPED_TRACE(std::to_string(c.lines) + " lines of \"" + c.line + "\"");
    Write("main.t16", prefix + "#include \"b.t16\"\nz\n");
    const std::string positions = Positions(Run());
    const std::string last = "b.t16:1:y main.t16:" + std::to_string(c.lines + 2) + ":z ";
    EXPECT_EQ(positions.substr(positions.size() - std::min(positions.size(), last.size())), last);
    Write("main.t16", prefix + "x /* open\n");
    EXPECT_TRUE(Run().failed);
    EXPECT_EQ(Messages(), std::vector<std::string>{"main.t16|" + std::to_string(c.lines + 1) + "(error): не закрыт комментарий"});
  }
}

// Windows file names take no "*", '"' or tab.
#if !defined(_WIN32)
// "/*" and "//" are ordinary in a path here; the markers that carry such a
// path must survive the later include passes.
TEST_F(PreprocessorTest, PathsThatLookLikeComments) {
  Write("*star/main.t16", "m1\n#include \"b.t16\"\n#include \"c.t16\"\nm4");
  Write("*star/b.t16", "b1");
  Write("*star/c.t16", "c1");
  const std::string source = dir + "*star//main.t16";
  ResetCompilerState(state, source);
  const PreprocessedSource out = Preprocess(state, source);
  EXPECT_FALSE(out.failed);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Positions(out), "*star//main.t16:1:m1 *star//b.t16:1:b1 *star//c.t16:1:c1 *star//main.t16:4:m4 ");
}

// A marker cannot carry a double quote, a tab or a newline, nor more than 254
// characters, and the directive words in the name it does carry are no
// directives; a source in a folder whose path holds such a name compiles all
// the same, and its diagnostics name the real files.
TEST_F(PreprocessorTest, PathsThatNoMarkerCanCarry) {
  const std::string longFolder(150, 'l');
  const std::string longName = std::string(120, 'n') + ".t16";
  const struct {
    const char* what;
    std::string folder;
    std::string source;
  } cases[] = {
      {"a double quote", "q\"d/", "main.t16"},
      {"a tab", "t\td/", "main.t16"},
      {"a newline", "n\nd/", "main.t16"},
      {"a source path of more than 254 characters", longFolder + "/", longName},
      {"the word line", "h #line x/", "main.t16"},
      {"the word include", "h #include x/", "main.t16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = c.folder + c.source;
    Write(source, "m1\n#include \"b.t16\"\n#define M 7\nM\n");
    Write(c.folder + "b.t16", "b1\n#line x");
    EXPECT_TRUE(Run(source).failed);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.folder + "b.t16|2(error): путь к компилируемому файлу не определен"});
    Write(c.folder + "b.t16", "b1");
    const PreprocessedSource out = Run(source);
    EXPECT_FALSE(out.failed);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Positions(out), source + ":1:m1 " + c.folder + "b.t16:1:b1 " + source + ":4:7 ");
  }
}

#endif

TEST_F(PreprocessorTest, AtMostNinetyEightIncludedFiles) {
  for (int files : {98, 99}) {
    std::string main;
    for (int i = 1; i <= files; ++i) {
      Write("f" + std::to_string(i) + ".t16", "z" + std::to_string(i));
      main += "#include \"f" + std::to_string(i) + ".t16\"\n";
    }
    Write("main.t16", main);
    const PreprocessedSource out = Run();
    if (files == 98) {
      EXPECT_FALSE(out.failed);
      EXPECT_TRUE(Messages().empty());
      EXPECT_NE(Positions(out).find("f98.t16:1:z98 "), std::string::npos);
    } else {
      EXPECT_TRUE(out.failed);
      EXPECT_EQ(Messages(), std::vector<std::string>{"main.t16|99(error): недопустимо большое колличество файлов в проекте"});
    }
  }
}

TEST_F(PreprocessorTest, DefinesReplaceNamesOfTheirOwnFile) {
  ExpectBodies({
      {"#define MAX 10\nMAX", "\n10"},
      {"MAX\n#define MAX 10\nMAX MAXI _MAX MAX_ 1MAX MAX(MAX)", "MAX\n\n10 MAXI _MAX MAX_ 110 10(10)"},
      {"#define MAX 10\nMAX\n#define MAX 12\nMAX", "\n10\n\n12"},
      {"#define V a \\\n   b\nV\n", "\n\na  b\n"},
      {"#define V a\\   b\nV", "\na b"},
      {"#define T x  \nT;", "\nx  ;"},
      {"#define N 5\n\"N\" \"N N\"", "\n\"5\" \"5 5\""},
      {"#define A B\n#define B 1\nA B", "\n\nB 1"},
      {"a#define X 1\nX", "a#define X 1\nX"},
      {"#define\tИМЯ\tимя\nИМЯ", "\nимя"},
      {"#define W(x) 1\nW(x)", "\nW(x)"},
  });
  const std::string longName(95, 'N');
  Write("main.t16", "#define " + longName.substr(0, 90) + " v\n" + longName + " " + longName.substr(0, 90));
  EXPECT_EQ(Body(Run()), "\nv" + longName.substr(90) + " v");
}

TEST_F(PreprocessorTest, DefineStaysInItsFile) {
  Write("main.t16", "#define MAX 10\n#include \"b.t16\"\nMAX");
  Write("b.t16", "MAX\n#define MAX 3\nMAX");
  EXPECT_EQ(Positions(Run()), "b.t16:1:MAX b.t16:3:3 main.t16:3:10 ");
  // A continued value at the very end of an included file ends with that
  // file: the text after the #include is still the includer's.
  Write("b.t16", "MAX\n#define MAX 3 \\");
  EXPECT_EQ(Positions(Run()), "b.t16:1:MAX main.t16:3:10 ");
}

TEST_F(PreprocessorTest, DefineErrors) {
  const std::string name91(91, 'n');
  const std::string value(255, 'v');
  const std::string cases[] = {
      "#define 1X 2\n", "#define X\n", "#define X \n", "#define X",
      "#define " + name91 + " 1\n", "#define X " + value + "\n",
  };
  for (const std::string& source : cases) {
    Write("main.t16", "\n" + source);
    const PreprocessedSource out = Run();
    EXPECT_TRUE(out.failed) << source;
    EXPECT_EQ(Messages(), std::vector<std::string>{"main.t16|2(error): ошибка в параметре директивы #define"})
        << source;
  }
  Write("main.t16", "#define X " + value.substr(1) + "\nX");
  EXPECT_EQ(Body(Run()), "\n" + value.substr(1));
  Write("main.t16", "#define\nX");  // no blank after the word: no directive
  EXPECT_EQ(Body(Run()), "#define\nX");
}

TEST_F(PreprocessorTest, DefineTableHoldsOneHundred) {
  std::string source;
  for (int i = 0; i < 101; ++i) source += "#define D" + std::to_string(i) + " v" + std::to_string(i) + "\n";
  Write("main.t16", source + "#define D0 again\nD0 D99 D100");
  const PreprocessedSource out = Run();
  EXPECT_FALSE(out.failed);  // the directive is dropped, preprocessing goes on
  EXPECT_EQ(Messages(), std::vector<std::string>{"main.t16|101(error): Слишком много директив #define в файле"});
  EXPECT_TRUE(state.errorFlag);
  EXPECT_EQ(Body(out), std::string(102, '\n') + "again v99 D100");
}

TEST_F(PreprocessorTest, CrLfSourcesGiveTheSameText) {
  const std::string files[][2] = {
      {"main.t16", "// head\nFLAG a; /* x\ny */\n#define MAX 10 \\\n  11\n#include \"b.t16\"\nMAX \"s\nt\"\n"},
      {"b.t16", "#define MAX 3\nMAX\n"},
  };
  for (const auto& file : files) Write(file[0], file[1]);
  const PreprocessedSource lf = Run();
  const std::string lfPositions = Positions(lf);
  const auto lfMessages = Messages();
  for (const auto& file : files) {
    std::string crlf;
    for (char c : Utf8ToCp1251(file[1])) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteBytes(file[0], crlf);
  }
  const PreprocessedSource windows = Run();
  EXPECT_EQ(windows.text, lf.text);
  EXPECT_EQ(Positions(windows), lfPositions);
  EXPECT_EQ(Messages(), lfMessages);
  EXPECT_FALSE(windows.failed);
}

TEST_F(PreprocessorTest, MarkersInTheSourcePassThrough) {
  Write("main.t16", "a\n#line 40 \"x.t16\"\nb\n#define Q 1\nQ");
  EXPECT_EQ(Positions(Run()), "main.t16:1:a x.t16:41:b x.t16:43:1 ");
}

// With a define to replace or without one, with an include or without one,
// a marker in the source comes out in the one form the markers are written
// in: its line as a number of the lexer's, one blank, the name.
TEST_F(PreprocessorTest, MarkersInTheSourceComeOutInOneForm) {
  Write("b.t16", "b");
  ExpectBodies({
      {"#line  040\t\"x.t16\"\na", "#line 40 \"x.t16\"\na"},
      {"#  line 8 \"y\"\nb", "#line 8 \"y\"\nb"},
      {"#line 99999 \"q\"\nc", "#line 99999 \"q\"\nc"},
      {"#line 7 \"z\"\nd", "#line 7 \"z\"\nd"},
      {"#line  9 \"z\"\n#define D 1\nD", "#line 9 \"z\"\n\n1"},
      {"#include \"b.t16\"\n#line 09 \"z\"\ne", "#line 0 \"@b.t16\"\nb\n#line 1 \"@main.t16\"\n#line 9 \"z\"\ne"},
  });
}

// The kernel's own files give no size to fstat; such a file is read whole
// all the same, however far it outgrows the size it was given.
// /proc has files whose size says 0.
#if !defined(_WIN32)
TEST_F(PreprocessorTest, AFileLongerThanItsSizeIsReadWhole) {
  const char* const path = "/proc/self/status";
  struct stat info {};
  if (stat(path, &info) != 0 || info.st_size != 0) GTEST_SKIP() << path << " is not a file without a size here";
  std::vector<std::string> keys;
  std::ifstream status(path);
  for (std::string line; std::getline(status, line);) keys.push_back(line.substr(0, line.find(':') + 1));
  ASSERT_GT(keys.size(), 8u);
  Write("main.t16", std::string("#include \"") + path + "\"\n");
  const PreprocessedSource out = Run();
  ASSERT_FALSE(out.failed);
  std::size_t at = 0;
  for (const std::string& key : keys) {
    at = out.text.find("\n" + key, at);
    ASSERT_NE(at, std::string::npos) << key;
  }
}

// Bad input ends in a diagnostic or a text, never in a crash or a hang.
#endif

TEST_F(PreprocessorTest, HostileInputEndsInADiagnostic) {
  std::mt19937 random(1251);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  WriteBytes("noise.t16", noise);
  WriteBytes("nul.t16", std::string("FLAG\0a;\0", 8) + std::string(4096, '\0'));
  WriteBytes("long.t16", std::string(10 << 20, 'a') + "\n#define a b\n" + std::string(10 << 20, '/'));
  WriteBytes("locked.t16", "x");
  fs::create_directory(dir + "folder.t16");
#if defined(_WIN32)
  // No pipes in a folder, and no file its owner cannot read.
  const std::vector<std::string> refused = {"folder.t16"};
  const bool canLock = false;
#else
  const std::vector<std::string> refused = {"folder.t16", "pipe.t16", "locked.t16"};
  ASSERT_EQ(mkfifo((dir + "pipe.t16").c_str(), 0600), 0);
  const bool canLock = geteuid() != 0;
  if (canLock) fs::permissions(dir + "locked.t16", fs::perms::none);
#endif

  for (const char* name : {"noise.t16", "nul.t16", "long.t16"}) {
    const auto start = std::chrono::steady_clock::now();
    Write("main.t16", std::string("#include \"") + name + "\"\n");
    const PreprocessedSource out = Run();
    EXPECT_TRUE(out.opened) << name;
    Positions(out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << name;
  }
  for (const std::string& name : refused) {
    if (name == "locked.t16" && !canLock) continue;
    Write("main.t16", std::string("#include \"") + name + "\"\n");
    const PreprocessedSource out = Run();
    EXPECT_TRUE(out.failed) << name;
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("main.t16|1(error): не найден файл \"") + name + "\""});
  }
  const PreprocessedSource folder = Run("folder.t16");
  EXPECT_FALSE(folder.opened);
  EXPECT_EQ(Messages(), std::vector<std::string>{"folder.t16|0(error): Preprocessor: ошибка открытия файла \"folder.t16\""});
}

// The whole front end on hostile sources: every one ends in a reported
// error, in bounded time.
// Lines past 65 535 keep their numbers, in the preprocessor's own
// diagnostics, in the markers and in the lexer's and the parser's.
TEST_F(PreprocessorTest, LinesPastSixtyFiveThousandKeepTheirNumbers) {
  const std::string blankLines(69'999, '\n');
  WriteBytes("inc.t16", "VERSION = 1.0;");
  struct Case {
    const char* name;
    std::string source;
    std::string message;
  };
  const Case cases[] = {
      {"include", blankLines + "#include \"missing.t16\"\n", "main.t16|70000(error): не найден файл \"missing.t16\""},
      {"parser", "VERSION = 1.0;" + blankLines + "NAME = ;\n", "main.t16|70000(error): элемент ';' не уместен"},
      {"lexer after an include", "#include \"inc.t16\"" + blankLines + "123456789\n",
       "main.t16|70000(error): размер числа '123456789' превышает 8 цыфр"},
      // A marker sets the line of the bytes after it.
      {"marker", "#line 99999 \"main.t16\" #include \"missing.t16\"\n", "main.t16|99999(error): не найден файл \"missing.t16\""},
      {"marker through the parser", "#line 99999 \"m.t16\" ! ;", "m.t16|99999(error): элемент '!' не уместен"},
      // The markers the preprocessor writes past line 99 999 are read back.
      {"include past a marker", "#line 99999 \"main.t16\"\n#include \"inc.t16\"\n123456789\n",
       "main.t16|100001(error): размер числа '123456789' превышает 8 цыфр"},
  };
  for (const Case& c : cases) {
    WriteBytes("main.t16", c.source);
    ResetCompilerState(state, dir + "main.t16");
    Compile(state, dir + "main.t16", false);
    std::string firstError;  // with the file line before it
    for (std::size_t slot = 2; slot < state.messages.FirstUnusedSlot() && firstError.empty(); ++slot) {
      if (state.messages[slot].find("(error): ") != std::string::npos) {
        firstError = Short(state.messages[slot - 1] + "|" + state.messages[slot]);
      }
    }
    EXPECT_EQ(firstError, c.message) << c.name;
  }
}

TEST_F(PreprocessorTest, HostileSourcesEndInAnErrorThroughTheWholeFrontEnd) {
  std::mt19937 random(16);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  WriteBytes("noise.t16", noise);
  using namespace std::string_literals;
  WriteBytes("nul.t16", "VERSION = 1.0;\0NAME = \"\0\";"s);
  WriteBytes("long.t16", "VERSION = 1.0;\nNAME = \"x\";\nFLAG " + std::string(10 << 20, 'a') + ";\n");
  WriteBytes("slashes.t16", std::string(10 << 20, '/'));
  fs::create_directory(dir + "folder.t16");
  WriteBytes("include_folder.t16", "#include \"folder.t16\"\n");
  for (const char* name : {"noise.t16", "nul.t16", "long.t16", "slashes.t16", "folder.t16", "include_folder.t16"}) {
    const auto start = std::chrono::steady_clock::now();
    const int status = Compile(state, dir + name, false);
    EXPECT_TRUE(status == kCompileFailed || status == kSourceNotOpened) << name << " " << status;
    EXPECT_TRUE(state.errorFlag) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << name;
  }
}

TEST_F(PreprocessorTest, TooLongWorkingDirectoryIsReported) {
  std::string deep = dir;
  while (deep.size() < 240) deep += "d/";
  fs::create_directories(deep);
  std::ofstream(deep + "main.t16") << "x";
  ResetCompilerState(state, deep + "main.t16");
  Preprocess(state, deep + "main.t16");
  EXPECT_TRUE(state.errorFlag);
  EXPECT_EQ(Messages(), std::vector<std::string>{Short(deep) + "main.t16|1(error): Слишком большая длина пути к рабочей директории"});
}

// In a working directory too long for the include passes' own name, that
// name travels under a stand-in, numbered by the names given before it, the
// included files' among them; and stays the same for every include after.
TEST_F(PreprocessorTest, StandInNamesCountTheNamesBeforeThem) {
  std::string deep = dir;
  while (deep.size() < 240) deep += "d/";
  fs::create_directories(deep);
  std::ofstream(deep + "m.t16") << "#include \"a.t16\"\n#include \"b.t16\"\nm3";
  std::ofstream(deep + "a.t16") << "a1";
  std::ofstream(deep + "b.t16") << "b1";
  ResetCompilerState(state, deep + "m.t16");
  const PreprocessedSource out = Preprocess(state, deep + "m.t16");
  const std::string head = "\n#line 0 \"?file 2\"\n";
  EXPECT_EQ(out.text.substr(0, 2 * head.size()), head + head);
  EXPECT_EQ(Positions(out), Short(deep) + "a.t16:1:a1 " + Short(deep) + "b.t16:1:b1 " + Short(deep) + "m.t16:3:m3 ");
}

// File descriptors and their limit are POSIX matters.
#if !defined(_WIN32)
// The descriptors this process holds, by their numbers.
std::vector<int> OpenDescriptors() {
  std::vector<int> numbers;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) numbers.push_back(std::stoi(entry.path().filename()));
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Included files are closed in batches: whatever the run ends in, it leaves
// the descriptors as it found them, and closes none that it did not open,
// not even one whose number lies between its own.
TEST_F(PreprocessorTest, IncludedFilesLeaveNoDescriptorOpen) {
  std::string many;
  for (int i = 1; i <= 99; ++i) {
    Write("f" + std::to_string(i) + ".t16", "z" + std::to_string(i));
    if (i <= 98) many += "#include \"f" + std::to_string(i) + ".t16\"\n";
  }
  Write("nested.t16", "#include \"f1.t16\"\n#include \"f2.t16\"\n");
  fs::create_directory(dir + "folder.t16");
  const std::string first40 = many.substr(0, many.find("#include \"f41"));
  const struct {
    const char* what;
    std::string main;
    bool fails;
  } cases[] = {
      {"98 files", many, false},
      {"nested files", "#include \"nested.t16\"\n#include \"f3.t16\"\n", false},
      {"a missing file after 40", first40 + "#include \"missing.t16\"\n", true},
      {"a folder after 40", first40 + "#include \"folder.t16\"\n", true},
      {"a file included twice", first40 + "#include \"f1.t16\"\n", true},
      {"a 99th file", many + "#include \"f99.t16\"\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("main.t16", c.main);
    // The run's first descriptor goes into the gap below someone else's.
    const int below = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int gap = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int foreign = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(foreign, gap + 1);
    ::close(gap);
    const std::vector<int> before = OpenDescriptors();
    EXPECT_EQ(Run().failed, c.fails);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_NE(::fcntl(foreign, F_GETFD), -1);
    ::close(below);
    ::close(foreign);
  }
}

// Near its limit of descriptors the process still reads every file: the
// run gives back what it holds before a file counts as missing.
TEST_F(PreprocessorTest, IncludesAreReadOneDescriptorShortOfTheLimit) {
  std::string main;
  for (int i = 1; i <= 40; ++i) {
    Write("f" + std::to_string(i) + ".t16", "z" + std::to_string(i));
    main += "#include \"f" + std::to_string(i) + ".t16\"\n";
  }
  Write("main.t16", main);
  // Once without a limit: UBSan's runtime checks the type of a file stream
  // the first time it sees one, and needs a descriptor of its own to do it.
  ASSERT_FALSE(Run().failed);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit saved = limit;
  for (int spare : {1, 2, 5}) {
    SCOPED_TRACE(spare);
    const std::vector<int> before = OpenDescriptors();
    // The limit just above the spare lowest free numbers.
    int freeNumbers = 0;
    int number = 0;
    for (; freeNumbers < spare; ++number) freeNumbers += !std::binary_search(before.begin(), before.end(), number);
    limit.rlim_cur = static_cast<rlim_t>(number);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    const PreprocessedSource out = Run();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(out.failed);
    EXPECT_TRUE(Messages().empty());
    EXPECT_NE(Positions(out).find("f40.t16:1:z40 "), std::string::npos);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// Files are opened from the working directory however it is given: as
// part of an absolute path, relative to the process's own directory, or not
// at all; an absolute include name is opened as it is.
#endif

TEST_F(PreprocessorTest, IncludesOfEveryKindOfWorkingDirectory) {
  Write("w/main.t16", "m1\n#include \"sub/b.t16\"\n#include \"" + dir + "abs.t16\"\n#include \"gone.t16\"\n");
  Write("w/sub/b.t16", "b1");
  Write("abs.t16", "a1");
  const fs::path saved = fs::current_path();
  const struct {
    const char* what;
    std::string processDirectory;
    std::string source;
  } cases[] = {
      {"an absolute path", "/", dir + "w/main.t16"},
      {"a relative path", dir, "w/main.t16"},
      {"the process's own directory", dir + "w", "main.t16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::current_path(c.processDirectory);
    ResetCompilerState(state, c.source);
    const PreprocessedSource out = Preprocess(state, c.source);
    fs::current_path(saved);
    const std::string workingDirectory = c.source.substr(0, c.source.size() - std::string("main.t16").size());
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(Messages(), std::vector<std::string>{Short(c.source) + "|4(error): не найден файл \"" +
                                                  Short(workingDirectory) + "gone.t16\""});
    // The failed text ends at the directive's "#".
    EXPECT_EQ(Positions(out), Short(c.source) + ":1:m1 " + Short(workingDirectory) + "sub/b.t16:1:b1 abs.t16:1:a1 " +
                                  Short(c.source) + ":4:# ");
  }
}

}  // namespace
}  // namespace t16
