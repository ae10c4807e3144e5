// Cycles per second of the simulator with all 128 rays registered, each
// running one ray function of an example program, its loops, keys and
// outputs bound so that the function's conditions are really evaluated.
// Every 16th cycle one ray's loop changes state, so the alarm paths run too.
// Each model runs on one ray and on 128, with today's interpreter ("new") and,
// when the build has it, the one before its commands were decoded once
// ("old"), in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "image/cp1251.h"
#include "compiler/parser/driver.h"
#include "simulator/interpreter.h"
#include "simulator/sim_loader.h"
#include "simulator/system_config.h"
#include "bench/bench_models.h"

namespace t16::sim {

using namespace panel;

#if T16_BENCH_REFERENCE
namespace reference {
void ReferenceRunCycle(SimModel& model, EventSink& sink);
}
#endif

namespace {

using CycleFunction = void (*)(SimModel&, EventSink&);

class CountingSink : public EventSink {
 public:
  void AddLine(std::string_view line) override { bytes += line.size(); }
  std::size_t bytes = 0;
};

std::size_t CommandCount(const SimModel& model, std::size_t function) {
  std::size_t n = 0;
  for (std::size_t c = model.templates[function].codeStart; model.image.U16(layout::CommandRecordOffset(c)) != 0; ++c) {
    ++n;
  }
  return n;
}

void BM_RunCycle(benchmark::State& state, const char* example, const char* functionName, std::size_t rays,
                 CycleFunction runCycle) {
  auto model = LoadExample(example);
  if (!model) {
    state.SkipWithError("example does not compile");
    return;
  }
  const auto function = FindFunctionByName(*model, Utf8ToCp1251(functionName));
  if (!function) {
    state.SkipWithError("no such function");
    return;
  }
  for (std::size_t r = 0; r < rays; ++r) {
    RegisterRay(*model, r, *function);
    BindEverything(*model, r);
  }
  ResetSimulation(*model);
  std::size_t loop = 0;
  while (loop < kParameterCount && model->templates[*function].parameters[loop].type != kParamLoop) ++loop;

  CountingSink sink;
  std::uint32_t cycle = 0;
  for (auto _ : state) {
    if (loop < kParameterCount && ++cycle % 16 == 0) {
      const std::size_t ray = (cycle / 16) % rays;
      const auto current = model->rays[ray].function.parameters[loop].state;
      ChangeParameterState(*model, ray, loop, current == SHL_NORMA ? SHL_OBRYV : SHL_NORMA);
    }
    runCycle(*model, sink);
  }
  benchmark::DoNotOptimize(sink.bytes);
  state.counters["cycles_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  state.counters["commands_in_function"] = static_cast<double>(CommandCount(*model, *function));
}

// WaterLeak and OfficeZone are the functions of the examples nearest to 50
// commands; GuardedZone (100) and FireZone (124) show the larger ones.
#define T16_BENCH_MODEL(name, example, function)                                               \
  BENCHMARK_CAPTURE(BM_RunCycle, name##_128_new, example, function, kRayCount, RunCycle);    \
  BENCHMARK_CAPTURE(BM_RunCycle, name##_1_new, example, function, 1, RunCycle);              \
  T16_BENCH_OLD(name, example, function)
#if T16_BENCH_REFERENCE
#define T16_BENCH_OLD(name, example, function)                                                               \
  BENCHMARK_CAPTURE(BM_RunCycle, name##_128_old, example, function, kRayCount, reference::ReferenceRunCycle); \
  BENCHMARK_CAPTURE(BM_RunCycle, name##_1_old, example, function, 1, reference::ReferenceRunCycle);
#else
#define T16_BENCH_OLD(name, example, function)
#endif
T16_BENCH_MODEL(WaterLeak, "multi_ray.t16", "WaterLeak")
T16_BENCH_MODEL(OfficeZone, "multi_ray.t16", "OfficeZone")
T16_BENCH_MODEL(GuardedZone, "guarded_zone.t16", "GuardedZone")
T16_BENCH_MODEL(FireZone, "multi_ray.t16", "FireZone")

}  // namespace
}  // namespace t16::sim

BENCHMARK_MAIN();
