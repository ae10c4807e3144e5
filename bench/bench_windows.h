// What the window benchmarks share: dialogs that answer at once (no
// question is expected, and a run never waits for a person), and a main that
// runs the benchmarks inside a QApplication on the offscreen platform.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "dialogs/dialogs.h"

namespace t16 {

class NoDialogs : public Dialogs {
 public:
  BoxAnswer Message(QWidget*, const QString&, const QString&, BoxIcon, BoxButtons) override { return BoxAnswer::Ok; }
  QString OpenFileName(QWidget*, const FileDialogRequest&) override { return {}; }
  QString SaveFileName(QWidget*, const FileDialogRequest&) override { return {}; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
};

inline int RunWindowBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace t16
