// A code file that is not what the compiler wrote: random command records,
// random code starts and random parameter declarations, run for 10 000
// cycles. Under AddressSanitizer any read or write outside the model fails
// this test; without it the run must still end normally.
#include <gtest/gtest.h>

#include <random>

#include "tests/simulator/sim_fixture.h"
#include "simulator/system_config.h"

namespace t16::sim {

using namespace panel;
namespace {

class CountingSink : public EventSink {
 public:
  void AddLine(std::string_view line) override {
    ++lines;
    bytes += line.size();
  }
  std::size_t lines = 0;
  std::size_t bytes = 0;
};

// Opcodes 0..95 (some beyond the command set), an end command about once in
// 200 records, and now and then garbage in the upper half of the opcode.
std::uint32_t RandomOpcode(std::mt19937& rng) {
  std::uint32_t opcode = std::uniform_int_distribution<std::uint32_t>(1, 95)(rng);
  if (rng() % 200 == 0) opcode = 0;
  if (rng() % 50 == 0) opcode |= (rng() & 0xFFFFu) << 16;
  return opcode;
}

void Corrupt(SimModel& model, std::mt19937& rng) {
  for (std::size_t n = 0; n <= layout::LAST_COMMAND_INDEX; ++n) {
    model.image.Command(n).SetOpcode(RandomOpcode(rng));
    // Mostly small operands, so that blocks get past their first command.
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(rng() % 4 ? rng() % 48 : rng() % 256);
      model.image.bytes[layout::CommandRecordOffset(n) + layout::COMMAND_DATA_OFFSET + i] = byte;
    }
  }
  auto index = [&] { return static_cast<std::uint16_t>(rng() % 4000); };  // some past the command area
  model.beforeStart = index();
  model.afterStart = index();
  for (std::size_t k = 0; k < kFunctionCount; ++k) {
    RayFunctionTemplate& f = model.templates[k];
    f.name.assign("f" + std::to_string(k));
    f.codeStart = index();
    f.parameterLimit = static_cast<std::uint8_t>(rng() % 41);
    f.localTimerLimit = static_cast<std::uint8_t>(rng() % 21);
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      f.parameters[p].used = static_cast<std::uint8_t>(rng() % 2);
      f.parameters[p].type = static_cast<std::uint8_t>(rng() % 7);
      f.parameters[p].deviceKind = static_cast<std::uint8_t>(rng());
      f.parameters[p].value = static_cast<std::uint32_t>(rng());
      f.parameters[p].name.assign(std::string(rng() % 91, static_cast<char>(0x80 + rng() % 128)));
    }
    for (auto* list : {&f.localFlags, &f.localTimers, &f.localSavedFlags}) {
      for (SimVariable& v : *list) v.used = static_cast<std::uint8_t>(rng() % 2);
    }
  }
  for (auto& text : model.eventTexts) text.assign(std::string(11, static_cast<char>(0xC0 + rng() % 64)));
  for (auto& text : model.messageTexts) text.assign(std::string(13, static_cast<char>(0x98)));
  for (SimVariable& v : model.globalTimers) v.used = 1;
  DecodeCommands(model);
}

TEST(CorruptedImage, RunsTenThousandCyclesWithoutLeavingTheModel) {
  std::mt19937 rng(20261218);
  auto model = std::make_unique<SimModel>();
  InitImage(model->image);
  Corrupt(*model, rng);
  for (std::size_t r = 0; r < kRayCount; ++r) ASSERT_TRUE(RegisterRay(*model, r, rng() % kFunctionCount));
  model->settings.cycleTime = 50;
  ResetSimulation(*model);

  CountingSink sink;
  for (int cycle = 1; cycle <= 10000; ++cycle) {
    if (cycle % 100 == 1) {
      // Every ray starts somewhere else in the garbage, now and then.
      for (RaySlot& slot : model->rays) slot.function.codeStart = static_cast<std::uint16_t>(rng() % 4000);
      const std::size_t ray = rng() % kRayCount;
      ChangeParameterState(*model, ray, rng() % kParameterCount, static_cast<std::uint8_t>(rng() % 9));
    }
    RunCycle(*model, sink);
  }
  EXPECT_EQ(model->settings.cycleCount, 10000u);
  EXPECT_GT(sink.lines, 0u) << "the random program should have produced some lines";
}

}  // namespace
}  // namespace t16::sim
