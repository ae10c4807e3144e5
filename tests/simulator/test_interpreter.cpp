// The interpreter over hand-built command lists: each case writes the few
// records that show one rule and checks the model and the produced lines.
#include <gtest/gtest.h>

#include "image/cp1251.h"
#include "tests/simulator/sim_fixture.h"
#include "simulator/system_config.h"

namespace t16::sim {

using namespace panel;
namespace {

using testing::Op;
using testing::OpW;
using testing::OpWC;
using testing::SimFixture;

// Names and texts inside the model are Windows-1251, so the tests convert them on the way in. The
// lines in the sink are compared with plain UTF-8 literals, which means the conversion back is
// under test too.
std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

// Commands 5..15 of the worked IF ... ELSE example: global flag a (0), key
// parameter k (2), local flag b (1), global timer t (0).
class WorkedExample : public SimFixture, public ::testing::TestWithParam<int> {};

TEST_P(WorkedExample, TakesTheBranchTheFlagSelects) {
  Put(1, Op(EndOfCommandSet));
  // With a = 1 both comparisons hold, SkipIfFalse at command 12 does nothing, command 13 sets b,
  // and command 14 jumps over the timer. With a = 0 command 12 skips two records, 13 and 14, and
  // lands on SetGlobalTimer at command 15. Skip counts are counted from the record after the skip.
  Block(5, {Op(FlagConst, 1), OpW(GlobalFlagValue, 0), Op(EqualOperation), Op(KeyStateConst, 2),
            Op(KeyParamPrevState, 2), Op(NotEqualOperation), Op(AndOperation), OpW(SkipIfFalse, 2),
            OpWC(SetLocalFlag, 1, 1), OpW(SkipCommands, 1), OpW(SetGlobalTimer, 0, 10)});
  auto& f = Function(0, "zone", 5);
  Param(f, 2, kParamKey, "k");
  Var(f.localFlags, 1, "b");
  Var(model().globalFlags, 0, "a").value = static_cast<std::uint8_t>(GetParam());
  Var(model().globalTimers, 0, "t");
  ASSERT_TRUE(RegisterRay(model(), 3, 0));
  // Goes to the ray and not to the template, so it has to come after RegisterRay. No reset runs
  // here to set the state, and the second comparison reads it.
  RayParam(3, 2).previousState = KEY_NORMA;

  // Runs the block directly, without a cycle around it, so no timer update can touch the remaining
  // time checked below.
  Interpret(model(), 5, 3, sink);

  const bool flagOn = GetParam() == 1;
  EXPECT_EQ(model().rays[3].function.localFlags[1].value, flagOn ? 1 : 0);
  EXPECT_EQ(model().globalTimers[0].value, flagOn ? TIMER_OFF : TIMER_ON);
  EXPECT_EQ(model().globalTimers[0].remaining, flagOn ? 0u : 10000u);
}

INSTANTIATE_TEST_SUITE_P(FlagValues, WorkedExample, ::testing::Values(0, 1));

// The expected count is the number of cycles after the starting one in which the program itself
// still reads the timer as running.
struct TimerCase {
  std::uint32_t cycleTime;
  std::uint16_t seconds;
  int cyclesSeenRunning;
};

// GoogleTest finds this overload by argument lookup and uses it to show the parameter; without it
// a failure would print the raw bytes of the struct.
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.seconds << " s at " << c.cycleTime << " ms"; }

class TimerRun : public SimFixture, public ::testing::TestWithParam<TimerCase> {};

// Before: first copy "timer runs" into global flag 1, then start the timer
// when global flag 0 asks for it, once.
TEST_P(TimerRun, IsSeenRunningFromTheNextCycleUntilItsTimeIsUsedUp) {
  const TimerCase c = GetParam();
  // The block runs as the "before" part of each cycle, so no ray has to be registered.
  model().beforeStart = 1;
  // Commands 1 to 7 write 1 or 0 into flag 1 and commands 8 to 13 start the timer. The observation
  // comes first, so the starting cycle still records 0. Clearing flag 0 after the start matters:
  // otherwise each cycle would start the timer again and it would never run out.
  Block(1, {Op(TimerConst, TIMER_ON), OpW(GlobalTimerState, 0), Op(EqualOperation), OpW(SkipIfFalse, 2),
            OpWC(SetGlobalFlag, 1, 1), OpW(SkipCommands, 1), OpWC(SetGlobalFlag, 1, 0),
            Op(FlagConst, 1), OpW(GlobalFlagValue, 0), Op(EqualOperation), OpW(SkipIfFalse, 2),
            OpW(SetGlobalTimer, 0, c.seconds), OpWC(SetGlobalFlag, 0, 0)});
  Var(model().globalFlags, 0, "start");
  Var(model().globalFlags, 1, "seen");
  Var(model().globalTimers, 0, "t");
  model().settings.cycleTime = c.cycleTime;

  Cycle();  // cycle n-1: nothing started
  model().globalFlags[0].value = 1;
  Cycle();  // cycle n: started after the observation
  EXPECT_EQ(model().globalFlags[1].value, 0);
  int running = 0;
  // The limit of 200 only keeps a timer that never stops from hanging the test; the longest case
  // needs 50 rounds.
  for (int i = 0; i < 200; ++i) {
    Cycle();
    if (model().globalFlags[1].value == 0) break;
    ++running;
  }
  EXPECT_EQ(running, c.cyclesSeenRunning);
  // The remaining time ends at exactly zero even when the cycle time does not divide it. At 300 ms
  // the last step starts from 100 ms, and the unsigned value must not wrap below zero.
  EXPECT_EQ(model().globalTimers[0].remaining, 0u);
}

// Time is taken off before the block looks. 5 s at 100 ms: the first look finds 4900 ms, the 49th
// finds 100 ms, and the 50th finds the timer off, so 49. 1 s at 300 ms: 700, 400 and 100 ms are
// seen, then it is off, so 3. A time of 0 s never starts the timer, so 0.
INSTANTIATE_TEST_SUITE_P(CycleTimes, TimerRun,
                         ::testing::Values(TimerCase{100, 5, 49}, TimerCase{300, 1, 3}, TimerCase{100, 0, 0}));

TEST(Timers, TimerOffStopsARunningTimerAtOnce) {
  SimFixture s;
  s.Block(1, {OpW(SetLocalTimer, 2, 10)});
  // The stop is a block of its own at command 3. The first Interpret call must end before it, or
  // the timer would already be off at the first check.
  s.Block(3, {OpW(SetLocalTimer, 2, 0)});
  auto& f = s.Function(0, "f", 1);
  s.LocalTimer(f, 2, "t");
  ASSERT_TRUE(RegisterRay(s.model(), 0, 0));
  Interpret(s.model(), 1, 0, s.sink);
  // A reference into the ray's own copy of the function, so it shows the effect of both Interpret
  // calls; the template f is not what they change.
  const SimVariable& timer = s.model().rays[0].function.localTimers[2];
  EXPECT_EQ(timer.value, TIMER_ON);
  EXPECT_EQ(timer.remaining, 10000u);
  Interpret(s.model(), 3, 0, s.sink);
  EXPECT_EQ(timer.value, TIMER_OFF);
  EXPECT_EQ(timer.remaining, 0u);
}

TEST(Timers, OnlyRegisteredRaysRunTheirTimers) {
  SimFixture s;
  auto& f = s.Function(0, "f", 0);
  s.LocalTimer(f, 0, "t");
  ASSERT_TRUE(RegisterRay(s.model(), 1, 0));
  ASSERT_TRUE(RegisterRay(s.model(), 2, 0));
  for (int r : {1, 2}) {
    // Written after registration, straight into each ray, so that both start from the same 1000 ms
    // and differ only in being registered.
    s.model().rays[r].function.localTimers[0].value = TIMER_ON;
    s.model().rays[r].function.localTimers[0].remaining = 1000;
  }
  DeleteRay(s.model(), 2);
  UpdateTimers(s.model());
  // One update takes off one cycle time, here the default of 100 ms: 1000 - 100 = 900. The deleted
  // ray keeps its 1000, because deleting it does not clear the timer and the update passes it by.
  EXPECT_EQ(s.model().rays[1].function.localTimers[0].remaining, 900u);
  EXPECT_EQ(s.model().rays[2].function.localTimers[0].remaining, 1000u);
}

TEST(ChangeEvents, OneLinePerStateChange) {
  SimFixture s;
  s.Block(1, {Op(SaveEventShlChangeParam, 0)});
  auto& f = s.Function(0, "f", 1);
  // The device kind makes this a bound loop. The reset then sets state and previous state both to
  // SHL_NORMA, so the first cycle has no change to report.
  s.Param(f, 0, kParamLoop, Cp("Вход").c_str()).deviceKind = kLoopKm2;
  ASSERT_TRUE(RegisterRay(s.model(), 4, 0));
  ResetSimulation(s.model());

  EXPECT_TRUE(s.Cycle().empty());
  ASSERT_TRUE(ChangeParameterState(s.model(), 4, 0, SHL_OBRYV));
  EXPECT_EQ(s.Cycle(), std::vector<std::string>{"Событие: Шлейф \"Вход\" изменил свое состояние"});
  // The cycle that reported the change also brought the previous state up to the current one, so
  // the same state is not reported twice.
  EXPECT_TRUE(s.Cycle().empty());
  EXPECT_EQ(s.RayParam(4, 0).previousState, SHL_OBRYV);
}

// The pair holds the device kind the key is bound to and whether a change of its state must give a
// line.
class KeyChangeEvent : public ::testing::TestWithParam<std::pair<std::uint8_t, bool>> {};

TEST_P(KeyChangeEvent, ReportsOnlyKeysOnLoops) {
  const auto [kind, reports] = GetParam();
  SimFixture s;
  s.Block(1, {Op(SaveEventKeyChangeParam, 1)});
  auto& f = s.Function(0, "f", 1);
  s.Param(f, 1, kParamKey, "key").deviceKind = kind;
  ASSERT_TRUE(RegisterRay(s.model(), 0, 0));
  ResetSimulation(s.model());
  // Has to come after the reset, which makes state and previous state equal; done earlier, there
  // would be no change left to report for any kind.
  ChangeParameterState(s.model(), 0, 1, KEY_PRESSED);
  const auto lines = s.Cycle();
  if (reports) {
    EXPECT_EQ(lines, std::vector<std::string>{"Событие: Кнопка \"key\" изменила свое состояние"});
  } else {
    EXPECT_TRUE(lines.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(DeviceKinds, KeyChangeEvent,
                         ::testing::Values(std::pair{kKeyShlKm2, true}, std::pair{kKeyShlKm6, true},
                                           std::pair{kKeyVk, false}, std::pair{kKeyCode, false}));

struct LineCase {
  const char* what;
  // A single record; the test puts it alone into a block, so at most one line can come out.
  testing::Cmd command;
  std::uint8_t keyKind;
  std::uint8_t keyState;
  const char* line;  // nullptr: no line
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class ProducedLine : public ::testing::TestWithParam<LineCase> {};

// Run in the function of ray 5, with event 1 "Взлом", message 2 "Пожар" and
// key parameter 3 "Код".
TEST_P(ProducedLine, IsWordedExactly) {
  const LineCase c = GetParam();
  SimFixture s;
  s.Block(1, {c.command});
  s.model().eventTexts[1].assign(Cp("Взлом"));
  s.model().messageTexts[2].assign(Cp("Пожар"));
  auto& f = s.Function(0, "f", 1);
  s.Param(f, 3, kParamKey, Cp("Код").c_str());
  ASSERT_TRUE(RegisterRay(s.model(), 5, 0));
  // Kind and state are set on the registered ray and no reset follows, since a reset would
  // overwrite the key state that decides whether a code is named.
  s.RayParam(5, 3).deviceKind = c.keyKind;
  s.RayParam(5, 3).state = c.keyState;
  Interpret(s.model(), 1, 5, s.sink);
  if (c.line) {
    EXPECT_EQ(s.sink.lines, std::vector<std::string>{c.line});
  } else {
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(s.sink.lines.empty()) << s.sink.lines.front();
  }
}

constexpr std::uint8_t kCode = kKeyCode;
// For both commands ray 255 means the current ray. An event to 254 has no ray, and a message to
// ray 200 just drops the ray part. Terminal 255 means all terminals, and 128 + p names key
// parameter p: 128 + 3 prints "Код", but only if that key is a code and is pressed. Terminal 8
// gives no line, though 3 and 0 do.
INSTANTIATE_TEST_SUITE_P(
    EventsAndMessages, ProducedLine,
    ::testing::Values(
        LineCase{"event to ray 3", Op(ShowEvent, 1, 3), 0, 0, "Событие по лучу №3: \"Взлом\""},
        LineCase{"event to the current ray", Op(ShowEvent, 1, 255), 0, 0, "Событие по лучу №5 (текущий): Взлом"},
        LineCase{"event to no ray", Op(ShowEvent, 1, 254), 0, 0, "Событие (луча нет): \"Взлом\""},
        LineCase{"current ray, all terminals", Op(ShowMessage, 2, 255, 255), 0, 0,
                 "Сообщение: луч №5 (текущий) на всех терминалах: \"Пожар\""},
        LineCase{"ray 7, terminal 3", Op(ShowMessage, 2, 7, 3), 0, 0, "Сообщение: луч №7 терминал №3: \"Пожар\""},
        LineCase{"no ray part", Op(ShowMessage, 2, 200, 0), 0, 0, "Сообщение: терминал №0: \"Пожар\""},
        LineCase{"pressed code", Op(ShowMessage, 2, 255, 128 + 3), kCode, KEY_PRESSED,
                 "Сообщение: луч №5 (текущий) \"Код\": \"Пожар\""},
        LineCase{"code not pressed", Op(ShowMessage, 2, 255, 128 + 3), kCode, KEY_NORMA, nullptr},
        LineCase{"pressed key not a code", Op(ShowMessage, 2, 255, 128 + 3), kKeyVk, KEY_PRESSED, nullptr},
        LineCase{"terminal 8", Op(ShowMessage, 2, 1, 8), 0, 0, nullptr}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must
      // differ within the suite. "event to ray 3" becomes "event_to_ray_3". The cast to unsigned
      // char is needed because isalnum is undefined for negative values.
      std::string name = info.param.what;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(RayFlags, CurrentRayOfBeforeAndAfterIsRayZero) {
  SimFixture s;
  // Block returns the first record after the one it wrote, which serves as the start of the
  // "after" block, so the two cannot overlap.
  const std::uint16_t after =
      s.Block(1, {OpWC(SetCurrentRayFlagState, FLAG_VNIMANIE, 1), OpWC(SetDirectRayFlagState, FLAG_ALARM, 1, 9)});
  s.Block(after, {OpWC(SetCurrentRayFlagState, FLAG_STATE_1, 1)});
  s.model().beforeStart = 1;
  s.model().afterStart = after;
  s.Function(0, "f", 0);
  // Ray 0 stays unregistered on purpose: the flags written for the current ray must land there all
  // the same. Ray 9 is registered to show that it gets only the flag addressed to it by number.
  ASSERT_TRUE(RegisterRay(s.model(), 9, 0));
  s.Cycle();
  EXPECT_EQ(s.model().rays[0].rayFlags[FLAG_VNIMANIE].value, 1);
  EXPECT_EQ(s.model().rays[0].rayFlags[FLAG_STATE_1].value, 1);
  EXPECT_EQ(s.model().rays[9].rayFlags[FLAG_ALARM].value, 1);
  EXPECT_EQ(s.model().rays[9].rayFlags[FLAG_VNIMANIE].value, 0);
}

// Cycle 1 switches the output on; cycle 2 only asks what was selected in it.
TEST(Selected, IsNothingInEveryCycleUntilAnAssignmentRuns) {
  SimFixture s;
  // Cycle 1 has flag 0 at 1, so the output is switched on and the question "is nothing selected?"
  // is answered no. In cycle 2 flag 0 is 0, SkipIfFalse passes over SetOutParam, the answer is yes
  // and flag 1 becomes 1.
  s.Block(1, {Op(FlagConst, 1), OpW(GlobalFlagValue, 0), Op(EqualOperation), OpW(SkipIfFalse, 1),
              Op(SetOutParam, 0, OUT_SELECTED_ON), Op(OutSelectedConst, OUT_SELECTED_NOTHING),
              Op(OutParamSelectedState, 0), Op(EqualOperation), OpW(SkipIfFalse, 1), OpWC(SetGlobalFlag, 1, 1)});
  auto& f = s.Function(0, "f", 1);
  s.Param(f, 0, kParamOutput, "out");
  s.Var(s.model().globalFlags, 0, "switch").value = 1;
  s.Var(s.model().globalFlags, 1, "nothing");
  ASSERT_TRUE(RegisterRay(s.model(), 2, 0));
  s.Cycle();
  EXPECT_EQ(s.model().globalFlags[1].value, 0);
  EXPECT_EQ(s.RayParam(2, 0).selected, OUT_SELECTED_ON);
  s.model().globalFlags[0].value = 0;
  s.Cycle();
  EXPECT_EQ(s.model().globalFlags[1].value, 1);
  // Two values are kept apart: selected holds the last assignment across cycles, while
  // selectedThisCycle starts each cycle as nothing and is the one the program's comparison reads.
  EXPECT_EQ(s.RayParam(2, 0).selected, OUT_SELECTED_ON);
  EXPECT_EQ(s.RayParam(2, 0).selectedThisCycle, OUT_SELECTED_NOTHING);
}

// The pair holds the device kind of the output and the sound it must have after the command asks
// for VKSOUND_HORN.
class VkSound : public ::testing::TestWithParam<std::pair<std::uint8_t, std::uint8_t>> {};

TEST_P(VkSound, ChangesOnlyAVk40Output) {
  const auto [kind, expected] = GetParam();
  SimFixture s;
  s.Block(1, {Op(SetParamVkSound, 0, VKSOUND_HORN)});
  auto& f = s.Function(0, "f", 1);
  s.Param(f, 0, kParamOutput, "out").deviceKind = kind;
  ASSERT_TRUE(RegisterRay(s.model(), 0, 0));
  Interpret(s.model(), 1, 0, s.sink);
  EXPECT_EQ(s.RayParam(0, 0).sound, expected);
}

INSTANTIATE_TEST_SUITE_P(DeviceKinds, VkSound,
                         ::testing::Values(std::pair{kOutVk, VKSOUND_HORN}, std::pair{kOutZr, VKSOUND_OFF},
                                           std::pair{kOutSb, VKSOUND_OFF}, std::pair{kNotBound, VKSOUND_OFF}));

TEST(Init, ResetsTheRunAndKeepsSavedFlagsAndConfiguredValues) {
  SimFixture s;
  auto& f = s.Function(0, "f", 0);
  // The four parameters cover the different treatments: a bound loop, an unbound key, and a flag
  // and a time whose values are configuration and must survive the reset.
  s.Param(f, 0, kParamLoop, "bound").deviceKind = kLoopKm6;
  s.Param(f, 1, kParamKey, "unbound");
  s.Param(f, 2, kParamFlag, "flag").state = FLAG_ON;
  s.Param(f, 3, kParamTime, "time").value = 30;
  s.Var(f.localFlags, 0, "lf");
  s.LocalTimer(f, 0, "lt");
  s.Var(f.localSavedFlags, 0, "sf");
  s.Var(s.model().globalFlags, 0, "gf");
  s.Var(s.model().globalTimers, 0, "gt");
  ASSERT_TRUE(RegisterRay(s.model(), 6, 0));
  RaySlot& slot = s.model().rays[6];
  // Every value the reset should clear is first made non-zero, so a field it forgets shows up
  // below. Only the loop and the key get another state; the flag parameter keeps the FLAG_ON that
  // came with its template.
  for (SimParameter& p : slot.function.parameters) {
    if (p.type == kParamLoop || p.type == kParamKey) p.state = p.previousState = SHL_ZAM;
    p.selected = 2;
    p.sound = 1;
  }
  slot.function.localFlags[0].value = 1;
  // The initializer goes by position, so reordering the fields of SimVariable would change what is
  // set up here.
  slot.function.localTimers[0] = {1, 1, 5000, {}};
  slot.function.localSavedFlags[0].value = 1;
  slot.rayFlags[FLAG_ALARM].value = 1;
  s.model().globalFlags[0].value = 1;
  s.model().globalTimers[0].value = 1;
  s.model().globalTimers[0].remaining = 700;
  s.model().settings.cycleCount = 12;
  s.model().settings.simulatedTime = 1200;

  ResetSimulation(s.model());

  EXPECT_EQ(s.model().settings.cycleCount, 0u);
  EXPECT_EQ(s.model().settings.simulatedTime, 0u);
  EXPECT_EQ(s.model().globalFlags[0].value, 0);
  EXPECT_EQ(s.model().globalTimers[0].value, 0);
  EXPECT_EQ(s.model().globalTimers[0].remaining, 0u);
  const auto& p = slot.function.parameters;
  EXPECT_EQ(p[0].state, SHL_NORMA);
  EXPECT_EQ(p[0].previousState, SHL_NORMA);
  // An unbound key does not go to normal but to KEY_NOT_USED, unlike the bound loop above.
  EXPECT_EQ(p[1].state, KEY_NOT_USED);
  EXPECT_EQ(p[1].previousState, KEY_NOT_USED);
  EXPECT_EQ(p[2].state, FLAG_ON);
  EXPECT_EQ(p[3].value, 30u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(p[k].selected, 0) << k;
    EXPECT_EQ(p[k].sound, 0) << k;
  }
  EXPECT_EQ(slot.function.localFlags[0].value, 0);
  EXPECT_EQ(slot.function.localTimers[0].value, 0);
  EXPECT_EQ(slot.function.localTimers[0].remaining, 0u);
  // The local flag and the saved flag were both 1 before the reset; only the saved one may still
  // be.
  EXPECT_EQ(slot.function.localSavedFlags[0].value, 1);
  EXPECT_EQ(slot.rayFlags[FLAG_ALARM].value, 0);
}

TEST(Cycle, AdvancesTheCountersAndRunsRaysInAscendingOrder) {
  SimFixture s;
  s.Block(1, {Op(ShowEvent, 0, 255)});
  s.Function(0, "f", 1);
  s.model().eventTexts[0].assign("e");
  s.model().settings.cycleTime = 250;
  // Registered out of order, so that the expected order 3, 90, 127 can only come from the cycle
  // and not from the order of registration.
  for (int r : {90, 3, 127}) ASSERT_TRUE(RegisterRay(s.model(), r, 0));
  EXPECT_EQ(s.Cycle(), (std::vector<std::string>{"Событие по лучу №3 (текущий): e", "Событие по лучу №90 (текущий): e",
                                                  "Событие по лучу №127 (текущий): e"}));
  s.Cycle();
  EXPECT_EQ(s.model().settings.cycleCount, 2u);
  // Each cycle adds its cycle time: 2 * 250 ms = 500 ms.
  EXPECT_EQ(s.model().settings.simulatedTime, 500u);
}

struct FaultCase {
  const char* what;
  std::vector<testing::Cmd> commands;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class IllFormedBlock : public ::testing::TestWithParam<FaultCase> {};

// The faulty commands come first and "flag 0 := 1" after them: it must not
// run, while the next ray's block (flag 1 := 1) still does.
TEST_P(IllFormedBlock, EndsTheBlockAndTheCycleGoesOn) {
  SimFixture s;
  std::vector<testing::Cmd> commands = GetParam().commands;
  // This is the probe. If a fault were merely skipped like an unknown command, the block would
  // reach it and flag 0 would become 1.
  commands.push_back(OpWC(SetGlobalFlag, 0, 1));
  // The length of the faulty block varies from case to case, up to more than 200 records, so the
  // second block has to start where Block says the first one ends.
  const std::uint16_t second = s.Block(1, commands);
  s.Block(second, {OpWC(SetGlobalFlag, 1, 1)});
  s.Function(0, "bad", 1);
  s.Function(1, "good", second);
  s.Var(s.model().globalFlags, 0, "a");
  s.Var(s.model().globalFlags, 1, "b");
  ASSERT_TRUE(RegisterRay(s.model(), 0, 0));
  // Rays run in ascending order, so the good block runs after the faulty one. Its flag therefore
  // proves that the fault ended only one block and not the cycle.
  ASSERT_TRUE(RegisterRay(s.model(), 1, 1));
  s.Cycle();
  EXPECT_EQ(s.model().globalFlags[0].value, 0);
  EXPECT_EQ(s.model().globalFlags[1].value, 1);
}

// Each FlagConst leaves one value on the stack and nothing takes it off, so n commands need a
// stack depth of n.
std::vector<testing::Cmd> Pushes(int n) { return std::vector<testing::Cmd>(static_cast<std::size_t>(n), Op(FlagConst, 1)); }

// Most cases use the first value past a limit: the stack holds 200 values, parameters run from 0
// to 39, local flags and global timers from 0 to 19, events from 0 to 3, messages from 0 to 15,
// ray flags from 0 to 7 and rays from 0 to 127. A change to one of these limits has to move its
// case too.
INSTANTIATE_TEST_SUITE_P(
    Faults, IllFormedBlock,
    ::testing::Values(FaultCase{"pop_from_empty_stack", {Op(EqualOperation)}},
                      FaultCase{"skip_with_empty_stack", {OpW(SkipIfFalse, 0)}},
                      FaultCase{"stack_of_201", Pushes(201)},
                      FaultCase{"parameter_40", {Op(ShlParamState, 40)}},
                      FaultCase{"assign_parameter_255", {Op(SetOutParam, 255, 1)}},
                      FaultCase{"local_flag_20", {OpW(LocalFlagValue, 20)}},
                      FaultCase{"global_flag_300", {OpWC(SetGlobalFlag, 300, 1)}},
                      FaultCase{"global_timer_20", {OpW(SetGlobalTimer, 20, 5)}},
                      FaultCase{"timer_from_parameter_99", {OpW(SetLocalTimerParam, 0, 99)}},
                      FaultCase{"event_4", {Op(ShowEvent, 4, 0)}},
                      FaultCase{"event_to_ray_130", {Op(ShowEvent, 0, 130)}},
                      FaultCase{"message_16", {Op(ShowMessage, 16, 0, 0)}},
                      FaultCase{"message_to_key_parameter_45", {Op(ShowMessage, 0, 0, 128 + 45)}},
                      FaultCase{"ray_flag_8", {OpW(GetCurrentRayFlagState, 8)}},
                      FaultCase{"direct_ray_128", {OpWC(SetDirectRayFlagState, 0, 1, 128)}},
                      FaultCase{"jump_past_the_command_area", {OpW(SkipCommands, 65000)}},
                      // The same faults inside the sequences that run as one step.
                      FaultCase{"stack_full_before_a_comparison",
                                [] {
                                  // 199 values plus the two operands of the comparison make 201,
                                  // one too many, although only 200 would be left afterwards. A
                                  // comparison run as one step must check for the depth its
                                  // separate commands would reach.
                                  auto c = Pushes(199);
                                  c.insert(c.end(), {Op(FlagConst, 1), OpW(GlobalFlagValue, 0), Op(EqualOperation)});
                                  return c;
                                }()},
                      FaultCase{"comparison_and_with_one_value",
                                {Op(FlagConst, 0), OpW(GlobalFlagValue, 0), Op(EqualOperation), Op(AndOperation),
                                 OpW(SkipIfFalse, 0)}},
                      FaultCase{"comparison_of_parameter_40",
                                {Op(ShlStateConst, 1), Op(ShlParamState, 40), Op(EqualOperation), OpW(SkipIfFalse, 0)}},
                      FaultCase{"comparison_skips_past_the_command_area",
                                {Op(FlagConst, 0), OpW(GlobalFlagValue, 0), Op(NotEqualOperation),
                                 OpW(SkipIfFalse, 65000)}}),
    [](const auto& info) { return std::string(info.param.what); });

// Commands that run as one step still mean what they mean one by one: at
// the edge of the stack, when a jump lands inside them, and with commands
// that do nothing between them. Flag a is 0; each case ends with
// "if the top is true, b := 1".
struct SequenceCase {
  const char* what;
  std::vector<testing::Cmd> commands;
  // The value flag b must have at the end: 1 if the commands left true on top of the stack, 0 if
  // they left false.
  std::uint8_t b;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.what; }

class CommandSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(CommandSequence, RunsAsItsCommandsOneByOne) {
  SimFixture s;
  std::vector<testing::Cmd> commands = GetParam().commands;
  // Appended to every case, so a case lists only the commands that lead up to the decision. A
  // block that stops early never gets here and leaves b at 0.
  commands.insert(commands.end(), {OpW(SkipIfFalse, 1), OpWC(SetGlobalFlag, 1, 1)});
  s.Block(1, commands);
  s.Var(s.model().globalFlags, 0, "a");
  s.Var(s.model().globalFlags, 1, "b");
  Interpret(s.model(), 1, 0, s.sink);
  EXPECT_EQ(s.model().globalFlags[1].value, GetParam().b);
}

// Joins two command lists into one block. Both are taken by value, so the lists a case passes in
// are not changed.
std::vector<testing::Cmd> After(std::vector<testing::Cmd> first, std::vector<testing::Cmd> then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// 198 values plus two operands just fill the stack of 200, the counterpart of the overflowing case
// above. In "jump_into_a_comparison" the jump passes over FlagConst 1, so 0 is compared with a = 0
// and b becomes 1; running the three records as a whole would compare 1 with 0. In
// "skip_onto_nothing" a missed skip would set a to 1 and the last comparison would fail.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CommandSequence,
    ::testing::Values(
        SequenceCase{"comparison", {Op(FlagConst, 0), OpW(GlobalFlagValue, 0), Op(EqualOperation)}, 1},
        SequenceCase{"comparison_false", {Op(FlagConst, 1), OpW(GlobalFlagValue, 0), Op(EqualOperation)}, 0},
        SequenceCase{"comparison_with_room_for_two",
                     After(Pushes(198), {Op(FlagConst, 0), OpW(GlobalFlagValue, 0), Op(EqualOperation)}), 1},
        SequenceCase{"two_comparisons_and",
                     {Op(FlagConst, 0), OpW(GlobalFlagValue, 0), Op(EqualOperation), Op(FlagConst, 1),
                      OpW(GlobalFlagValue, 0), Op(NotEqualOperation), Op(AndOperation)},
                     1},
        SequenceCase{"jump_into_a_comparison",
                     {Op(FlagConst, 0), OpW(SkipCommands, 1), Op(FlagConst, 1), OpW(GlobalFlagValue, 0),
                      Op(EqualOperation)},
                     1},
        SequenceCase{"nothing_between",
                     {Op(FlagConst, 0), Op(SetPcnState, 0, 1), OpW(GlobalFlagValue, 0), Op(200), Op(EqualOperation)},
                     1},
        SequenceCase{"skip_onto_nothing",
                     {Op(FlagConst, 0), OpW(SkipIfFalse, 1), OpWC(SetGlobalFlag, 0, 1), Op(SetPcnState, 0, 1),
                      OpW(GlobalFlagValue, 0), Op(FlagConst, 0), Op(EqualOperation)},
                     1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(IllFormedBlock, CommandsTheSimulatorDoesNotExecuteAreSkipped) {
  SimFixture s;
  // Unlike the faults above, none of the first four commands may end the block. Each takes up
  // exactly one record, and the flag after them shows that the block went on.
  s.Block(1, {Op(ShlKM2CurrentState, 0, 0), Op(SetDirectZrState, 1, 1), Op(SetPcnState, 0, 1), Op(200),
              OpWC(SetGlobalFlag, 0, 1)});
  s.Var(s.model().globalFlags, 0, "a");
  Interpret(s.model(), 1, 0, s.sink);
  EXPECT_EQ(s.model().globalFlags[0].value, 1);
}

// The opcode is all 32 bits of its field: a word whose low half is a command
// of the set but whose high half is not zero is an unknown opcode, skipped
// like the others, and neither ends the block nor runs as its low half.
class HighHalfOpcode : public ::testing::TestWithParam<std::uint32_t> {};

// Two flags tell the ways to fail apart. Flag 0 becomes 1 if a SetGlobalFlag in the low half runs,
// which is why the operands are those of "flag 0 := 1". Flag 1 stays 0 if the block ends early, as
// it would for the end command, or for a skip or a comparison that finds the stack empty.
TEST_P(HighHalfOpcode, IsSkippedAsAnUnknownOpcode) {
  SimFixture s;
  s.Block(1, {OpWC(GetParam(), 0, 1), OpWC(SetGlobalFlag, 1, 1)});
  s.Var(s.model().globalFlags, 0, "a");
  s.Var(s.model().globalFlags, 1, "b");
  Interpret(s.model(), 1, 0, s.sink);
  EXPECT_EQ(s.model().globalFlags[0].value, 0) << "the low half did not run";
  EXPECT_EQ(s.model().globalFlags[1].value, 1) << "the block went on";
}

INSTANTIATE_TEST_SUITE_P(Opcodes, HighHalfOpcode,
                         ::testing::Values(0x00010000u + EndOfCommandSet, 0x00010000u + SetGlobalFlag,
                                           0x80000000u + SkipIfFalse, 0xFFFF0000u + EqualOperation, kOpcodeCount));

TEST(IllFormedBlock, ABlockStartingPastTheCommandAreaRunsNothing) {
  SimFixture s;
  // The first call starts past the command area. The second starts inside it but names ray 200,
  // beyond the last ray, 127. Both must return without producing a line.
  Interpret(s.model(), 0xFFFF, 0, s.sink);
  Interpret(s.model(), 0, 200, s.sink);
  EXPECT_TRUE(s.sink.lines.empty());
}

}  // namespace
}  // namespace t16::sim
