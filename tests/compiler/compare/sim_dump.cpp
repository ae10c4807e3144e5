// Prints everything a simulation of one program makes visible, so that two
// builds of the simulator can be compared byte for byte: the produced lines
// and every state of the model after every cycle, then the Value Change Dump
// of the run. The configuration and the state changes come from a seed: rays
// registered to random functions, parameters bound to random devices, a
// random cycle time, and a few parameter states changed before each cycle.
// Used by compare_builds.py; it includes only the simulator's headers, so
// that it builds unchanged in an older tree.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "simulator/interpreter.h"
#include "simulator/sim_loader.h"
#include "simulator/system_config.h"
#include "simulator/vcd_writer.h"

namespace t16::sim {
using namespace panel;

namespace {

class PrintingSink : public EventSink {
 public:
  void AddLine(std::string_view line) override {
    std::printf("line %.*s\n", static_cast<int>(line.size()), line.data());
  }
};

void PrintVariables(const char* title, const std::array<SimVariable, kVariableCount>& variables) {
  std::printf(" %s", title);
  for (const SimVariable& v : variables) {
    if (v.used) std::printf(" %u/%u", v.value, static_cast<unsigned>(v.remaining));
  }
}

// The whole state a program or the configuration can change.
void PrintStates(const SimModel& model) {
  std::printf("cycle %u time %u", static_cast<unsigned>(model.settings.cycleCount),
              static_cast<unsigned>(model.settings.simulatedTime));
  PrintVariables("flags", model.globalFlags);
  PrintVariables("timers", model.globalTimers);
  std::printf("\n");
  for (std::size_t r = 0; r < kRayCount; ++r) {
    const RaySlot& slot = model.rays[r];
    if (!slot.registered) continue;
    const RayFunctionTemplate& f = slot.function;
    std::printf(" ray %zu params", r);
    for (const SimParameter& p : f.parameters) {
      if (p.used) {
        std::printf(" %u.%u.%u.%u.%u.%u", p.state, p.previousState, p.selected, p.selectedThisCycle, p.sound,
                    p.deviceKind);
      }
    }
    PrintVariables("flags", f.localFlags);
    PrintVariables("saved", f.localSavedFlags);
    PrintVariables("timers", f.localTimers);
    std::printf(" rayflags");
    for (const RayStateFlag& flag : slot.rayFlags) std::printf(" %u", flag.value);
    std::printf("\n");
  }
}

std::uint8_t Pick(std::mt19937& rng, std::initializer_list<std::uint8_t> choices) {
  return *(choices.begin() + rng() % choices.size());
}

ParameterSetting RandomSetting(std::mt19937& rng, const SimParameter& p) {
  ParameterSetting s;
  s.deviceNumber = static_cast<std::uint8_t>(rng() % 4);
  s.number = static_cast<std::uint8_t>(rng() % 8);
  if (p.type == kParamLoop) s.deviceKind = Pick(rng, {kLoopKm2, kLoopKm6, kNotBound});
  if (p.type == kParamKey) s.deviceKind = Pick(rng, {kKeyShlKm2, kKeyShlKm6, kKeyVk, kKeyCode, kNotBound});
  if (p.type == kParamOutput) s.deviceKind = Pick(rng, {kOutZr, kOutKm2, kOutKm6, kOutSb, kOutVk, kNotBound});
  s.code = static_cast<std::uint32_t>(rng() % 1000000);
  s.flagValue = static_cast<std::uint8_t>(rng() % 2);
  s.seconds = static_cast<std::uint16_t>(rng() % 20);
  return s;
}

std::size_t FunctionCount(const SimModel& model) {
  std::size_t n = 0;
  while (n < kFunctionCount && !model.templates[n].name.empty()) ++n;
  return n;
}

void Configure(SimModel& model, std::mt19937& rng) {
  const std::size_t functions = FunctionCount(model);
  if (functions == 0) return;
  const std::size_t rays = 1 + rng() % (rng() % 4 == 0 ? kRayCount : 8);
  for (std::size_t k = 0; k < rays; ++k) {
    const std::size_t ray = rng() % kRayCount;
    if (!RegisterRay(model, ray, rng() % functions)) continue;
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      const SimParameter& parameter = model.rays[ray].function.parameters[p];
      if (parameter.used) ApplySetting(model, ray, p, RandomSetting(rng, parameter));
    }
  }
  model.settings.cycleTime = static_cast<std::uint32_t>(Pick(rng, {50, 100, 250}) * (1 + rng() % 8));
}

void ChangeSomeStates(SimModel& model, std::mt19937& rng) {
  for (std::size_t k = rng() % 4; k > 0; --k) {
    const std::size_t ray = rng() % kRayCount;
    if (!model.rays[ray].registered) continue;
    ChangeParameterState(model, ray, rng() % kParameterCount, static_cast<std::uint8_t>(rng() % 9));
  }
}

int Run(const std::string& source, unsigned seed, int cycles) {
  auto state = std::make_unique<CompilerState>();
  auto model = std::make_unique<SimModel>();
  const int status = CompileAndLoad(*model, *state, source, true);
  std::printf("== status %d\n", status);
  if (status != 0) return 0;
  std::mt19937 rng(seed);
  Configure(*model, rng);
  ResetSimulation(*model);
  std::string vcd;
  VcdWriter writer(*model, [&vcd](std::string_view piece) {
    vcd.append(piece);
    return true;
  });
  writer.Sample(*model);
  PrintingSink sink;
  PrintStates(*model);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    ChangeSomeStates(*model, rng);
    RunCycle(*model, sink);
    PrintStates(*model);
    writer.Sample(*model);
  }
  writer.Finish();
  std::printf("== vcd %zu\n%s", vcd.size(), vcd.c_str());
  return 0;
}

}  // namespace
}  // namespace t16::sim

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sim_dump SOURCE SEED CYCLES\n");
    return 64;
  }
  return t16::sim::Run(argv[1], static_cast<unsigned>(std::stoul(argv[2])), std::stoi(argv[3]));
}
