// The traces of a ray: which signals are followed, their values and names,
// and the timeline's ring of the last cycles.
#include <gtest/gtest.h>

#include "tests/simulator/sim_fixture.h"
#include "simulator/system_config.h"
#include "simulator/trace.h"

namespace t16::sim {

using namespace panel;
namespace {

using testing::SimFixture;

// Checks how signals are picked from a ray, sampled from the model, put into words and kept by
// cycle, and what the simulator's lists show of the same ray. The fixture builds one template and
// registers it on ray 3; the tests then write states straight into the model and read them back
// through signals, timelines or list items. A timeline has to follow a ray before it records, and
// a set of timelines is rebuilt when the registered rays change.
class Traces : public SimFixture, public ::testing::Test {
 protected:
  // The time parameter takes number 2 but yields no signal, so armed is parameter 3 and signal 2.
  // A constructor cannot hold gtest's ASSERT macros, which return on failure, hence EXPECT.
  Traces() {
    auto& zone = Function(0, "zone", 0);
    Param(zone, 0, kParamLoop, "loop");
    Param(zone, 1, kParamOutput, "siren");
    Param(zone, 2, kParamTime, "delay");
    Param(zone, 3, kParamFlag, "armed");
    Var(zone.localFlags, 0, "alarm");
    LocalTimer(zone, 1, "hold");
    Var(model().globalFlags, 2, "any");
    EXPECT_TRUE(RegisterRay(model(), 3, 0));
  }
};

TEST_F(Traces, ARayFollowsItsParametersFlagsAndTimersButNoTimes) {
  std::vector<std::string> names;
  for (const TraceSignal& s : RaySignals(model(), 3)) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"loop", "siren", "armed", "alarm", "hold"}));
  EXPECT_TRUE(RaySignals(model(), 4).empty());  // not registered
  ASSERT_EQ(GlobalSignals(model()).size(), 1u);

  // Indexed by position in the list, not by number in the model: signals[4] is hold, which is
  // local timer 1.
  const auto signals = RaySignals(model(), 3);
  RayParam(3, 0).state = SHL_OBRYV;
  RayParam(3, 1).state = OUT_NORMA;
  RayParam(3, 1).selected = OUT_SELECTED_GENER;
  // A timer's sample is whether it runs, not what is left: 300 remaining gives 1.
  model().rays[3].function.localTimers[1].remaining = 300;
  EXPECT_EQ(SampleOf(model(), 3, signals[0]), SHL_OBRYV);
  EXPECT_EQ(SampleOf(model(), 3, signals[1]), OUT_SELECTED_GENER);  // what the program commands
  EXPECT_EQ(SampleOf(model(), 3, signals[4]), 1);
  EXPECT_EQ(ValueName(signals[0], SHL_OBRYV), "обрыв");
  EXPECT_EQ(ValueName(signals[1], OUT_SELECTED_GENER), "мигает");
  EXPECT_EQ(ValueName(signals[4], 0), "остановлен");
  EXPECT_EQ(ValueIcon(signals[1], OUT_SELECTED_ON), StateIcon::kOutputOn);
  EXPECT_EQ(SignalWidth(signals[0]), 4);
  EXPECT_EQ(SignalWidth(signals[2]), 1);
}

TEST_F(Traces, TheTimelineKeepsTheLastCyclesAndStartsOverAfterInit) {
  Timeline timeline(3);
  timeline.Follow(model(), 3);
  // Five cycles go into three rows: 1 and 2 drop out, and row 0 is the oldest one kept, cycle 3.
  for (std::uint32_t cycle = 1; cycle <= 5; ++cycle) {
    RayParam(3, 0).state = static_cast<std::uint8_t>(cycle);
    timeline.Record(model(), cycle);
  }
  ASSERT_EQ(timeline.size(), 3u);
  EXPECT_EQ(timeline.CycleAt(0), 3u);
  EXPECT_EQ(timeline.CycleAt(2), 5u);
  EXPECT_EQ(timeline.ValueAt(0, 0), 3);
  EXPECT_EQ(timeline.ValueAt(2, 0), 5);

  // Cycle 0 drops the rows of the run before it, so one row is left instead of a full three.
  timeline.Record(model(), 0);  // Init
  ASSERT_EQ(timeline.size(), 1u);
  EXPECT_EQ(timeline.CycleAt(0), 0u);

  // Ray -1 stands for no ray: the row recorded above goes, and Record adds none.
  timeline.Follow(model(), -1);
  timeline.Record(model(), 1);
  EXPECT_EQ(timeline.size(), 0u);
}

// Clear forgets the cycles with their samples: a full ring cleared takes the
// next cycle as its first row, and the ring fills and turns again.
TEST_F(Traces, AClearedTimelineStartsAFreshRing) {
  Timeline timeline(3);
  timeline.Follow(model(), 3);
  // Four cycles in three rows turn the ring before Clear, so a position left over from it would
  // upset the order checked below.
  for (std::uint32_t cycle = 1; cycle <= 4; ++cycle) timeline.Record(model(), cycle);
  timeline.Clear();
  EXPECT_EQ(timeline.size(), 0u);
  for (std::uint32_t cycle = 10; cycle <= 14; ++cycle) {
    RayParam(3, 0).state = static_cast<std::uint8_t>(cycle);
    timeline.Record(model(), cycle);
    // The sizes run 1, 2, 3, 3, 3 for cycles 10 to 14; the last two cycles push out 10 and 11.
    ASSERT_EQ(timeline.size(), std::min<std::size_t>(cycle - 9, 3)) << "after cycle " << cycle;
  }
  EXPECT_EQ(timeline.CycleAt(0), 12u);
  EXPECT_EQ(timeline.CycleAt(2), 14u);
  EXPECT_EQ(timeline.ValueAt(0, 0), 12);
  EXPECT_EQ(timeline.ValueAt(2, 0), 14);
}

TEST_F(Traces, TheTimelineAlsoFollowsAVk40sSoundAndTheRayFlags) {
  RayParam(3, 1).deviceKind = kOutVk;
  // The list depends on the device kind at the time of the call, so the kind is set first. Values
  // are read later, by SampleOf, which sees the sound assigned further down.
  const auto signals = TimelineSignals(model(), 3);
  std::vector<std::string> names;
  for (const TraceSignal& s : signals) names.push_back(s.name);
  // The five signals of the dump come first, then the sound, then the ray flags. Fatal on a
  // mismatch, because fixed positions are read next.
  ASSERT_EQ(names.size(), 5u + 1u + kRayFlagCount);
  EXPECT_EQ(names[5], "siren: звук");
  EXPECT_EQ(names[6], "сохр.флаг[0]");
  EXPECT_EQ(names.back(), "сохр.флаг[7]");
  RayParam(3, 1).sound = VKSOUND_HORN;
  model().rays[3].rayFlags[7].value = 1;
  EXPECT_EQ(SampleOf(model(), 3, signals[5]), VKSOUND_HORN);
  EXPECT_EQ(ValueName(signals[5], VKSOUND_HORN), "сирена");
  EXPECT_EQ(SampleOf(model(), 3, signals.back()), 1);
  EXPECT_EQ(ValueName(signals.back(), 1), "установлен");
  RayParam(3, 1).deviceKind = kOutZr;  // only a ВК-40 sounds
  EXPECT_EQ(TimelineSignals(model(), 3).size(), 5u + kRayFlagCount);
  EXPECT_EQ(RaySignals(model(), 3).size(), 5u) << "the dump keeps its signals";
}

TEST_F(Traces, EveryRegisteredRayKeepsItsOwnTimeline) {
  ASSERT_TRUE(RegisterRay(model(), 9, 0));
  RayTimelines timelines(10);
  timelines.Rebuild(model());
  for (std::uint64_t cycle = 0; cycle < 4; ++cycle) {
    RayParam(3, 0).state = static_cast<std::uint8_t>(cycle);
    // Ray 9 stays 4 ahead of ray 3, so row 3 holds 7 for one and 3 for the other, and a mix-up of
    // rays would show.
    RayParam(9, 0).state = static_cast<std::uint8_t>(cycle + 4);
    timelines.Record(model(), cycle);
  }
  EXPECT_EQ(timelines.Of(3).size(), 4u);
  EXPECT_EQ(timelines.Of(9).ValueAt(3, 0), 7);
  EXPECT_EQ(timelines.Of(3).ValueAt(3, 0), 3);
  EXPECT_EQ(timelines.Of(4).size(), 0u);  // not registered
  EXPECT_EQ(timelines.Of(-1).size(), 0u);
  DeleteRay(model(), 9);
  // Ray 3 is still registered, yet its four recorded cycles go too: a rebuild keeps no history.
  timelines.Rebuild(model());
  EXPECT_EQ(timelines.Of(3).size(), 0u);
  EXPECT_EQ(timelines.Of(9).ray(), -1);
}

// The simulator window's lists: which items each shows, in which order, and
// what an output's row says beyond its icon.
TEST_F(Traces, TheWindowsListsShowTheItemsInTheirOrder) {
  auto& zone = model().templates[0];
  Var(zone.localSavedFlags, 0, "memory");
  Var(model().globalTimers, 0, "tick");
  // The fixture registered ray 3 before memory was in the template, so the ray is registered again
  // before its lists are read.
  ASSERT_TRUE(RegisterRay(model(), 3, 0));
  auto names = [this](SimList list) {
    std::vector<std::string> texts;
    for (const ListItem item : ListItems(model(), list, 3)) texts.push_back(ItemName(model(), 3, item));
    return texts;
  };
  EXPECT_EQ(names(SimList::kParameters), (std::vector<std::string>{"loop", "siren", "delay", "armed"}));
  EXPECT_EQ(names(SimList::kGlobals), (std::vector<std::string>{"tick", "any"}));  // flag, then timer, by number
  const std::vector<std::string> locals = names(SimList::kLocals);
  // Three are alarm, memory and hold. Fatal on a mismatch, since the next check takes iterators up
  // to begin() + 4.
  ASSERT_EQ(locals.size(), 3u + kRayFlagCount);
  EXPECT_EQ(std::vector<std::string>(locals.begin(), locals.begin() + 4),
            (std::vector<std::string>{"alarm", "memory", "hold", "сохр.флаг[0]"}));
  EXPECT_TRUE(names(SimList::kOutputs).empty());  // the siren is not bound
  RayParam(3, 1).deviceKind = kOutVk;
  EXPECT_EQ(names(SimList::kOutputs), std::vector<std::string>{"siren"});
  // Globals belong to no single ray, but their list is still empty unless the ray asked for is
  // registered.
  EXPECT_TRUE(ListItems(model(), SimList::kGlobals, 4).empty());  // not registered
  EXPECT_TRUE(ListItems(model(), SimList::kGlobals, -1).empty());

  model().rays[3].rayFlags[2].value = 1;
  EXPECT_EQ(ItemIcon(model(), 3, {ListItemKind::kRayFlag, 2}), StateIcon::kFlagSet);
  EXPECT_EQ(ItemIcon(model(), 3, {ListItemKind::kRayFlag, 1}), StateIcon::kFlagReset);
}

TEST_F(Traces, AnOutputsRowTellsItsModeAndAVk40sSound) {
  struct Case {
    std::uint8_t deviceKind, selected, sound;
    const char* detail;
  };
  const Case cases[] = {
      {kOutZr, OUT_SELECTED_OFF, VKSOUND_OFF, "выключен"},
      {kOutZr, OUT_SELECTED_ON, VKSOUND_HORN, "включен"},  // only a ВК-40 sounds
      {kOutSb, OUT_SELECTED_GENER, VKSOUND_OFF, "мигает"},
      {kOutVk, OUT_SELECTED_GENER_SLOW, VKSOUND_PISK, "мигает медленно, писк"},
      {kOutVk, OUT_SELECTED_ON, VKSOUND_HORN, "включен, сирена"},
      {kOutVk, OUT_SELECTED_OFF, VKSOUND_OFF, "выключен, звук выключен"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    // A reference, so the writes reach the model. All three fields are set on each pass, and
    // nothing carries over from the case before.
    SimParameter& siren = RayParam(3, 1);
    siren.deviceKind = c.deviceKind;
    siren.selected = c.selected;
    siren.sound = c.sound;
    EXPECT_EQ(ItemDetail(model(), 3, {ListItemKind::kOutput, 1}), c.detail);
    // Any mode but off gives the lit icon, blinking included; only the detail text tells those
    // modes apart.
    EXPECT_EQ(ItemIcon(model(), 3, {ListItemKind::kOutput, 1}),
              c.selected == OUT_SELECTED_OFF ? StateIcon::kOutputOff : StateIcon::kOutputOn);
  }
  // The same siren listed as a parameter has no detail: the kind of list item decides, not the
  // device.
  EXPECT_EQ(ItemDetail(model(), 3, {ListItemKind::kParameter, 1}), "");
}

}  // namespace
}  // namespace t16::sim
