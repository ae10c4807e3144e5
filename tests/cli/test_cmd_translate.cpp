// t16c translate: the file in the other vocabulary on standard output or
// into OUT, the source never replaced, and the usage errors.
#include <gtest/gtest.h>

#include "tests/cli/run_tool.h"

namespace t16 {
namespace {

using namespace t16::testing;

// Runs the t16c binary on small programs in a temporary folder and checks the exit status, both
// output streams and the files left behind. The first test feeds one translation into the next, so
// the round trip must give back the source byte for byte; the second goes through refusals that
// share one source file.
const std::string kT16c = T16C_PATH;

TEST(TranslateCommandTest, WritesTheOtherVocabularyKeepingLineEnds) {
  TempDir dir;
  const std::string source = PathToUtf8(dir.Write("zone.t16", Source({"FLAG a; // FLAG", "if (a == FLAG_ON)"})));
  const ToolResult out = RunTool(kT16c, {"translate", "--to", "ru", source});
  EXPECT_EQ(out.status, 0) << out.err;
  // The word FLAG inside the comment stays as it is, while the keywords FLAG and if and the
  // constant FLAG_ON change.
  EXPECT_EQ(out.out, Source({"ФЛАГ a; // FLAG", "ЕСЛИ (a == ФЛАГ_1)"}));

  const std::string english = PathToUtf8(dir.path() / "back.t16");
  const std::string russian = PathToUtf8(dir.Write("ru.t16", out.out));
  const ToolResult written = RunTool(kT16c, {"translate", "--to", "en", "-o", english, russian});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(ReadFile(english), Source({"FLAG a; // FLAG", "if (a == FLAG_ON)"}));
}

TEST(TranslateCommandTest, RefusesWhatItCannotDo) {
  TempDir dir;
  const std::string source = PathToUtf8(dir.Write("zone.t16", Source({"FLAG a;"})));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"translate", source}, 64, "t16c: --to ru or --to en is needed"},
      {{"translate", "--to", "de", source}, 64, "t16c: --to takes ru or en, not 'de'"},
      {{"translate", "--to", "ru", "--to", "en", source}, 64, "t16c: --to given twice"},
      {{"translate", "--to", "ru"}, 64, "t16c: no SOURCE given"},
      {{"translate", "--to", "ru", "-o", source, source}, 64, "t16c: -o names the source file '" + source + "'"},
      {{"translate", "--to", "ru", source + ".missing"}, 66, "t16c: cannot read '" + source + ".missing'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult r = RunTool(kT16c, c.args);
    EXPECT_EQ(r.status, c.status);
    // Only the first line is compared; without a line break find gives npos and substr takes the
    // whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    EXPECT_EQ(r.out, "");
  }
  // One case names the source as its own output, so the file must still hold its first text.
  EXPECT_EQ(ReadFile(source), Source({"FLAG a;"}));
}

}  // namespace
}  // namespace t16
