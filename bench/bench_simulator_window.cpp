// The simulator window in a continuous run with all 128 rays registered, the
// functions of an example spread over them and a display period of 50 ms:
// how long one tick takes with everything a tick can do (a cycle, the
// counters, the icons of the shown ray, the timeline, and the repaint), and
// how many cycles a second the fastest speed reaches while each of its
// ticks still gives the window back within a few milliseconds. And a minute
// of the fastest run of a program that writes a line every cycle, for the
// memory the event list takes (run it under /usr/bin/time -v: its maximum
// resident set size).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "bench/bench_models.h"
#include "bench/bench_windows.h"
#include "simulator/ui/simulator_window.h"

namespace t16::sim {

using namespace panel;
namespace {

// multi_ray's functions, one after the other over the 128 rays, everything
// bound; the window reopened on it as after an unchanged recompilation.
std::unique_ptr<SimModel> Configured() {
  auto model = LoadExample("multi_ray.t16");
  if (!model) return nullptr;
  std::size_t functions = 0;
  while (functions < kFunctionCount && !model->templates[functions].name.empty()) ++functions;
  for (std::size_t r = 0; r < kRayCount; ++r) {
    RegisterRay(*model, r, r % functions);
    BindEverything(*model, r);
  }
  ResetSimulation(*model);
  model->settings.displayPeriod = 50;
  model->settings.configured = 1;
  model->settings.reloaded = 0;
  return model;
}

// Every 16th cycle one ray's first loop changes, so the alarm paths run.
void Disturb(SimModel& model, std::uint32_t cycle) {
  if (cycle % 16 != 0) return;
  const std::size_t ray = (cycle / 16) % kRayCount;
  const auto& parameters = model.rays[ray].function.parameters;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    if (!parameters[k].used || parameters[k].type != kParamLoop) continue;
    ChangeParameterState(model, ray, k, parameters[k].state == SHL_NORMA ? SHL_SRABOTAL : SHL_NORMA);
    return;
  }
}

// The configured model and the window shown on it, at a speed.
struct ShownWindow {
  explicit ShownWindow(simui::RunSpeed speed) : model(Configured()) {
    if (!model) return;
    session = std::make_unique<simui::SimulatorSession>(*model, dialogs);
    session->speed = speed;
    window = std::make_unique<simui::SimulatorWindow>(*session);
    window->show();
  }
  NoDialogs dialogs;
  std::unique_ptr<SimModel> model;
  std::unique_ptr<simui::SimulatorSession> session;
  std::unique_ptr<simui::SimulatorWindow> window;
};

class NoLines : public EventSink {
 public:
  void AddLine(std::string_view) override {}
};

// The core alone on the same model and the same disturbances: what the
// fastest run is measured against.
void BM_CoreOnTheWindowsModel(benchmark::State& state) {
  auto model = Configured();
  if (!model) {
    state.SkipWithError("example does not compile");
    return;
  }
  NoLines sink;
  std::uint32_t cycle = 0;
  for (auto _ : state) {
    Disturb(*model, ++cycle);
    RunCycle(*model, sink);
  }
  state.counters["cycles_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}

void BM_WindowTick(benchmark::State& state) {
  ShownWindow shown(simui::RunSpeed::kDisplayPace);
  if (!shown.model) {
    state.SkipWithError("example does not compile");
    return;
  }
  std::uint32_t cycle = 0;
  for (auto _ : state) {
    Disturb(*shown.model, ++cycle);
    shown.window->StepCommand();  // the cycle, the shown ray's icons, the counters and the timeline
    shown.window->repaint();      // and what they cost to draw
  }
}

void BM_FastestRun(benchmark::State& state) {
  ShownWindow shown(simui::RunSpeed::kFastest);
  if (!shown.model) {
    state.SkipWithError("example does not compile");
    return;
  }
  SimModel& model = *shown.model;
  shown.window->RunCommand();
  double longestTurnMs = 0;
  const std::uint32_t firstCycle = model.settings.cycleCount;
  QElapsedTimer total;
  total.start();
  for (auto _ : state) {
    // One turn of the event loop: the cycle timer's tick, then the repaints
    // and input that waited for it. Its length is how long the window is deaf.
    QElapsedTimer turn;
    turn.start();
    QCoreApplication::processEvents();
    longestTurnMs = std::max(longestTurnMs, turn.nsecsElapsed() / 1e6);
  }
  const double seconds = total.nsecsElapsed() / 1e9;
  state.counters["cycles_per_second"] = (model.settings.cycleCount - firstCycle) / seconds;
  state.counters["longest_turn_ms"] = longestTurnMs;
  shown.window->StopCommand();
}

// One message every cycle on ray 0, the only ray registered.
constexpr char kOneLinePerCycle[] =
    "VERSION = 1.0;\r\nNAME = \"Ticker\";\r\n"
    "MESSAGE msg_tick (\"Tick\", \"Tick\", 101, TERM_SOUND_OFF, MSG_TYPE_INFO);\r\n"
    "function Ticker ({SHL, zone, \"Zone\", \"Zone\"})\r\n{\r\n"
    "    NAME = \"Ticker\";\r\n    Message(msg_tick, CURRENT_RAY, ALL_TERMINALS);\r\n}\r\n";

std::unique_ptr<SimModel> OneLinePerCycle() {
  QTemporaryDir dir;
  QFile source(dir.filePath(QStringLiteral("ticker.t16")));
  if (!source.open(QIODevice::WriteOnly) || source.write(kOneLinePerCycle) < 0) return nullptr;
  source.close();
  auto state = std::make_unique<CompilerState>();
  auto model = std::make_unique<SimModel>();
  if (CompileAndLoad(*model, *state, source.fileName().toStdString(), true) != kCompiledOk) return nullptr;
  RegisterRay(*model, 0, 0);
  ResetSimulation(*model);
  model->settings.configured = 1;
  model->settings.reloaded = 0;
  return model;
}

void BM_FastestRunOneLinePerCycle(benchmark::State& state) {
  auto model = OneLinePerCycle();
  if (!model) {
    state.SkipWithError("the program does not compile");
    return;
  }
  NoDialogs dialogs;
  simui::SimulatorSession session(*model, dialogs);
  session.speed = simui::RunSpeed::kFastest;
  simui::SimulatorWindow window(session);
  window.show();
  window.RunCommand();
  QElapsedTimer total;
  total.start();
  for (auto _ : state) QCoreApplication::processEvents();
  state.counters["cycles_per_second"] = model->settings.cycleCount / (total.nsecsElapsed() / 1e9);
  state.counters["lines_kept"] = static_cast<double>(window.eventLog().size());
  state.counters["lines_written"] = static_cast<double>(window.eventLog().added());
  window.StopCommand();
}

BENCHMARK(BM_CoreOnTheWindowsModel)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_WindowTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastestRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FastestRunOneLinePerCycle)->Unit(benchmark::kMillisecond)->MinTime(60.0);

}  // namespace
}  // namespace t16::sim

int main(int argc, char** argv) { return t16::RunWindowBenchmarks(argc, argv); }
