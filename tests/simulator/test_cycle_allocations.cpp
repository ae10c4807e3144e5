// One cycle allocates nothing: counted by replacing the global operator new
// of this test program, over cycles that run timers, comparisons, skips,
// state-change reports, events and messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "image/cp1251.h"
#include "tests/simulator/sim_fixture.h"
#include "simulator/system_config.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace t16::sim {

using namespace panel;
namespace {

using testing::Op;
using testing::OpW;
using testing::OpWC;

class CountingSink : public EventSink {
 public:
  void AddLine(std::string_view line) override { lines += line.empty() ? 0 : 1; }
  long lines = 0;
};

TEST(CycleAllocations, NoneInACycleThatProducesLines) {
  testing::SimFixture s;
  s.Block(1, {Op(SaveEventShlChangeParam, 0), Op(ShowEvent, 0, 255), Op(ShowMessage, 0, 255, 255),
              Op(ShlStateConst, SHL_OBRYV), Op(ShlParamState, 0), Op(EqualOperation), OpW(SkipIfFalse, 1),
              OpW(SetLocalTimer, 0, 1), OpWC(SetCurrentRayFlagState, FLAG_ALARM, 1)});
  s.model().eventTexts[0].assign(Utf8ToCp1251("Взлом"));
  s.model().messageTexts[0].assign(Utf8ToCp1251("Тревога"));
  auto& f = s.Function(0, "f", 1);
  s.Param(f, 0, kParamLoop, std::string(90, '\xC0').c_str()).deviceKind = kLoopKm2;
  s.LocalTimer(f, 0, "t");
  for (std::size_t r = 0; r < kRayCount; ++r) ASSERT_TRUE(RegisterRay(s.model(), r, 0));
  ResetSimulation(s.model());
  CountingSink sink;
  RunCycle(s.model(), sink);  // first use builds the code-page table
  sink.lines = 0;

  counting = true;
  for (int cycle = 0; cycle < 100; ++cycle) {
    ChangeParameterState(s.model(), cycle % kRayCount, 0, cycle % 2 ? SHL_OBRYV : SHL_NORMA);
    RunCycle(s.model(), sink);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  // An event and a message from every ray in every cycle, and a change report
  // in the 50 cycles that break a loop (the others set a loop already in norm).
  EXPECT_EQ(sink.lines, 100 * 2 * 128 + 50);
}

}  // namespace
}  // namespace t16::sim
