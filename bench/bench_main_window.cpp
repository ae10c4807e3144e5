// The main window on a source near the 4 MB a document may have: opening it
// (reading, decoding, the editor and the highlighting of every line), and
// compiling it unchanged, as "Компилировать" does. The source is multi_ray's
// program, then its text again and again: as line comments in the one that
// compiles, as plain text (a word, a number or a constant every few
// characters, all highlighted) in the one that is only opened.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "app/main_window.h"
#include "bench/bench_windows.h"

namespace t16 {
namespace {

constexpr qsizetype kLargestDocument = 4'194'304;

QByteArray Example() {
  QFile file(QStringLiteral(T16_EXAMPLES_DIR "/multi_ray.t16"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The example, then its lines again behind `prefix` up to just under the limit.
QByteArray LargeSource(const QByteArray& prefix) {
  const QByteArray example = Example();
  QByteArray source = example;
  const QList<QByteArray> lines = example.split('\n');
  for (qsizetype k = 0;; k = (k + 1) % lines.size()) {
    const QByteArray line = prefix + lines[k].trimmed() + "\r\n";
    if (source.size() + line.size() > kLargestDocument - 16) break;
    source += line;
  }
  return source;
}

struct LargeDocument {
  explicit LargeDocument(const QByteArray& prefix) : path(dir.filePath(QStringLiteral("large.t16"))) {
    const QByteArray bytes = LargeSource(prefix);
    QFile file(path);
    ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }
  QTemporaryDir dir;
  QString path;
  bool ok = false;
};

// Into a new window each time, as after starting the application; making
// and closing the window is not timed.
void BM_OpenLargeSource(benchmark::State& state, const char* prefix) {
  LargeDocument document(prefix);
  NoDialogs dialogs;
  if (!document.ok) {
    state.SkipWithError("no source");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<MainWindow>(dialogs);
    state.ResumeTiming();
    if (!window->LoadDocument(document.path)) state.SkipWithError("not opened");
    QCoreApplication::processEvents();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

void BM_CompileUnchangedLargeSource(benchmark::State& state) {
  LargeDocument document("// ");
  NoDialogs dialogs;
  MainWindow window(dialogs);
  if (!document.ok || !window.LoadDocument(document.path)) {
    state.SkipWithError("no source");
    return;
  }
  int status = 0;
  for (auto _ : state) status = window.CompileDocument(false);
  if (status != 0) state.SkipWithError("the source does not compile");
}

BENCHMARK_CAPTURE(BM_OpenLargeSource, commented, "// ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenLargeSource, code, "")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileUnchangedLargeSource)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace t16

int main(int argc, char** argv) { return t16::RunWindowBenchmarks(argc, argv); }
