// Programs compiled from source and then simulated: the worked IF ... ELSE
// example, and what a recompilation keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "image/cp1251.h"
#include "compiler/parser/driver.h"
#include "simulator/interpreter.h"
#include "image/opcodes.h"
#include "simulator/sim_loader.h"
#include "simulator/system_config.h"
#include "tests/support/temp_dir.h"

namespace t16::sim {

using namespace panel;
namespace {

namespace fs = std::filesystem;

// Keeps every line as a string of its own. The view handed to AddLine is copied, so a test can
// compare the lines after RunCycle has returned, whatever became of the memory the view pointed
// to.
class LineSink : public EventSink {
 public:
  void AddLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// A compiler and a model that outlives its compilations, as in the application.
class FromSource : public ::testing::Test {
 protected:
  fs::path dir = testing::MakeTempDir("t16_from_source_");
  // One CompilerState serves every Compile call of a test, so a second compilation starts from
  // whatever the first one left in it. The recompilation tests depend on that, and on the model
  // below living just as long.
  std::unique_ptr<CompilerState> state = std::make_unique<CompilerState>();
  std::unique_ptr<SimModel> model = std::make_unique<SimModel>();
  LineSink sink;

  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the lines as an installer's file (Windows-1251, CR LF) and compiles it for simulation.
  int Compile(const std::vector<std::string>& utf8Lines) {
    // Each call writes the same path, and opening the stream truncates the file, so a second
    // Compile replaces the source of the first.
    const fs::path path = dir / "program.t16";
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : utf8Lines) out << Utf8ToCp1251(line) << "\r\n";
    // The stream must be closed before the compiler opens the file. Until then the last lines may
    // still sit in its buffer, and the compiler would read a program that is cut short.
    out.close();
    return CompileAndLoad(*model, *state, path.string(), true);
  }
};

// Commands 1..4 come from the first IF, so the example starts at command 5;
// k is parameter 2, b local flag 1, a global flag 0 and t global timer 0.
const std::vector<std::string> kWorkedExample = {
    "VERSION = 1.0;",
    "NAME = \"Example\";",
    "FLAG a;",
    "TIMER t;",
    "function Zone ({SHL, z0, \"Loop\", \"First\"}, {SHL, z1, \"Loop\", \"Second\"}, {KEY, k, \"Key\", \"The key\"})",
    "{",
    "    NAME = \"Zone\";",
    "    FLAG b0, b;",
    "    if (a == FLAG_OFF) { }",
    "    if (a == FLAG_ON && Previous(k) != KEY_PRESSED) { b = FLAG_ON; } else { SetTmr(t, 10); }",
    "}",
};

class WorkedExampleFromSource : public FromSource, public ::testing::WithParamInterface<int> {};

TEST_P(WorkedExampleFromSource, RunsAsTheCommandTableSays) {
  ASSERT_EQ(Compile(kWorkedExample), kCompiledOk);
  const std::uint32_t expected[] = {FlagConst,         GlobalFlagValue, EqualOperation, KeyStateConst,
                                    KeyParamPrevState, NotEqualOperation, AndOperation, SkipIfFalse,
                                    SetLocalFlag,      SkipCommands,    SetGlobalTimer};
  // The eleven expected opcodes stand at commands 5 to 15, so i = 10 checks SetGlobalTimer at
  // command 15. The index is printed on failure because the opcode alone does not tell which
  // record is wrong.
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(model->image.Command(5 + i).Opcode(), expected[i]) << 5 + i;

  const auto zone = FindFunctionByName(*model, "Zone");
  ASSERT_TRUE(zone);
  ASSERT_TRUE(RegisterRay(*model, 7, *zone));
  // The key has to be bound before the reset, because a reset gives an unbound key KEY_NOT_USED
  // instead of KEY_NORMA.
  ASSERT_TRUE(ApplySetting(*model, 7, 2, {kKeyShlKm2, 1, 0}));
  ResetSimulation(*model);  // the bound key: state and previous state KEY_NORMA
  // Set after ResetSimulation, which clears the global flags. With the key's previous state at
  // KEY_NORMA the second half of the condition holds, so this flag alone decides the branch.
  model->globalFlags[0].value = static_cast<std::uint8_t>(GetParam());
  RunCycle(*model, sink);

  const RaySlot& ray = model->rays[7];
  if (GetParam() == 1) {
    EXPECT_EQ(ray.function.localFlags[1].value, FLAG_ON);
    EXPECT_EQ(model->globalTimers[0].value, TIMER_OFF);
  } else {
    EXPECT_EQ(ray.function.localFlags[1].value, FLAG_OFF);
    EXPECT_EQ(model->globalTimers[0].value, TIMER_ON);
    // SetTmr(t, 10) counts seconds and the model milliseconds, hence 10 * 1000. The full time is
    // still there because the cycle that starts a timer takes nothing off it.
    EXPECT_EQ(model->globalTimers[0].remaining, 10000u);
  }
}

INSTANTIATE_TEST_SUITE_P(FlagValues, WorkedExampleFromSource, ::testing::Values(0, 1));

// Only the message text varies between calls. Equal texts therefore give the same program, and a
// different text gives a changed one with the same functions, flags and parameters.
std::vector<std::string> AlarmProgram(const std::string& messageText) {
  return {
      "VERSION = 1.0;",
      "NAME = \"Alarm\";",
      "MESSAGE m (\"Alarm\", \"" + messageText + "\", 1, TERM_SOUND_ALARM1, MSG_TYPE_ALARM);",
      "FLAG seen;",
      "function Zone ({SHL, loop, \"Loop\", \"The loop\"}, {TIME, delay, \"Delay\", \"Seconds\"})",
      "{",
      "    NAME = \"Zone\";",
      "    SFLAG kept;",
      "    SaveEventShlChangeParam(loop);",
      "    if (loop == SHL_OBRYV) { Message(m, CURRENT_RAY, ALL_TERMINALS); kept = FLAG_ON; seen = FLAG_ON; }",
      "}",
  };
}

TEST_F(FromSource, RecompilingAnUnchangedProgramKeepsTheSimulation) {
  ASSERT_EQ(Compile(AlarmProgram("Тревога")), kCompiledOk);
  ASSERT_TRUE(RegisterRay(*model, 5, 0));
  ApplySetting(*model, 5, 0, {kLoopKm2, 3, 1});
  // The sixth field carries the seconds of a TIME parameter; it is read back below as value 30.
  ApplySetting(*model, 5, 1, {0, 0, 0, 0, 0, 30});
  ResetSimulation(*model);
  // This has to follow the reset, which would put the loop back to its normal state. The next
  // cycle then sees a state that differs from the previous one, and also a loop equal to
  // SHL_OBRYV, so it produces both lines, in the order of the source.
  ChangeParameterState(*model, 5, 0, SHL_OBRYV);
  RunCycle(*model, sink);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"Событие: Шлейф \"loop\" изменил свое состояние",
                                                  "Сообщение: луч №5 (текущий) на всех терминалах: \"Тревога\""}));
  // Differs from the default of 100, so that the check at the end can tell a kept setting from one
  // that was set again.
  model->settings.cycleTime = 300;

  ASSERT_EQ(Compile(AlarmProgram("Тревога")), kCompiledOk);
  EXPECT_EQ(model->settings.reloaded, 0);
  EXPECT_TRUE(model->rays[5].registered);
  const SimParameter& loop = model->rays[5].function.parameters[0];
  EXPECT_EQ(loop.deviceKind, kLoopKm2);
  EXPECT_EQ(loop.deviceNumber, 3);
  EXPECT_EQ(loop.value, 1u);
  EXPECT_EQ(loop.state, SHL_OBRYV);
  EXPECT_EQ(model->rays[5].function.parameters[1].value, 30u);
  // The saved flag and the global flag were set by the program itself in the one cycle that ran,
  // so these two lines show that run-time values are kept as well as configured ones.
  EXPECT_EQ(model->rays[5].function.localSavedFlags[0].value, FLAG_ON);
  EXPECT_EQ(model->globalFlags[0].value, FLAG_ON);
  EXPECT_EQ(model->settings.cycleCount, 1u);
  EXPECT_EQ(model->settings.cycleTime, 300u);
}

TEST_F(FromSource, RecompilingAChangedProgramStartsTheSimulationOver) {
  ASSERT_EQ(Compile(AlarmProgram("Тревога")), kCompiledOk);
  ASSERT_TRUE(RegisterRay(*model, 5, 0));
  // Neither value is a default. The reload must bring back 100 and 1000, which the test could not
  // see if it left the settings alone.
  model->settings.cycleTime = 300;
  model->settings.displayPeriod = 500;

  // One more character in a message text is enough to count as a changed program, although no
  // command differs.
  ASSERT_EQ(Compile(AlarmProgram("Тревога!")), kCompiledOk);
  EXPECT_EQ(model->settings.reloaded, 1);
  EXPECT_FALSE(model->rays[5].registered);
  EXPECT_EQ(model->settings.cycleTime, 100u);
  EXPECT_EQ(model->settings.displayPeriod, 1000u);
  EXPECT_EQ(model->messageTexts[0].view(), Utf8ToCp1251("Тревога!"));
}

TEST_F(FromSource, AFailedCompilationLeavesTheModelAlone) {
  ASSERT_EQ(Compile(AlarmProgram("Тревога")), kCompiledOk);
  ASSERT_TRUE(RegisterRay(*model, 5, 0));
  // The broken source also carries another message text, so a load that happened in spite of the
  // failure would show in messageTexts.
  std::vector<std::string> broken = AlarmProgram("Другой");
  broken.back() = "";  // no closing brace
  ASSERT_EQ(Compile(broken), kCompileFailed);
  EXPECT_TRUE(model->rays[5].registered);
  EXPECT_EQ(model->messageTexts[0].view(), Utf8ToCp1251("Тревога"));
}

// The model gets the sealed image, the checksum in it, whenever the image is
// sealed, also for a program the simulator cannot run all of; a source that
// is not there loads nothing.
TEST_F(FromSource, TheModelGetsTheSealedImage) {
  const struct {
    const char* what;
    const char* body;
    int status;
  } cases[] = {
      {"simulatable", "g = FLAG_ON;", kCompiledOk},
      {"not simulatable", "SetDirectZrState(1, МИГАТЬ);", kCompiledNotSimulatable},
  };
  for (const auto& c : cases) {
    // A fresh model for each case, so that the image and checksum compared below can only come
    // from this compilation.
    model = std::make_unique<SimModel>();
    const std::vector<std::string> lines = {"VERSION = 1.0;", "NAME = \"T\";", "FLAG g;",
                                            "function f({SHL, s, \"L\", \"A\"}) { NAME = \"R\";", c.body, "}"};
    ASSERT_EQ(Compile(lines), c.status) << c.what;
    EXPECT_TRUE(state->image.HasValidCrc()) << c.what;
    EXPECT_TRUE(model->image.bytes == state->image.bytes) << c.what;
    EXPECT_EQ(model->settings.lastChecksum, state->image.StoredCrc()) << c.what;
  }
  // The compiler state still comes from the compilations above, while the model is new. If
  // loadedOnce became true here, an image would have been loaded although no source could be
  // opened.
  model = std::make_unique<SimModel>();
  EXPECT_EQ(CompileAndLoad(*model, *state, (dir / "absent.t16").string(), true), kSourceNotOpened);
  EXPECT_FALSE(model->loadedOnce);
}

}  // namespace
}  // namespace t16::sim
