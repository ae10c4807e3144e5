// What the window benchmarks share: dialogs that answer at once, and a main
// that runs the benchmarks inside a QApplication on the offscreen platform.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/no_dialogs.h"

namespace t16 {

inline int RunWindowBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace t16
