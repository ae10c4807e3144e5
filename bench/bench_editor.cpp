// The editor with live checking on, for the largest legal program (its main
// file open, the 98 included files read from disk) and for a 4 MB source:
// the time from a keystroke to the editor painted again, on the window's
// thread, while checks run on the worker; what applying a check costs that
// thread (the marks, the outline, the count); what starting one costs it
// (the text taken); and the core's answers alone: the diagnostics (a whole
// analysis) and the completion after "s0 == ".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

#include "app/editor_view.h"
#include "app/live_check.h"
#include "app/main_window.h"
#include "bench/largest_program.h"
#include "bench/no_dialogs.h"
#include "image/cp1251.h"
#include "knowledge/analysis.h"
#include "knowledge/queries.h"
#include "platform/file_read.h"

namespace t16 {
namespace {

using namespace t16::bench;

// The largest program, then one file of just under 4 MB: its main text with
// the first ray function's statements repeated.
struct Sources {
  QTemporaryDir dir;
  fs::path largest;
  fs::path huge;
  Sources() {
    const fs::path root = dir.path().toStdString();
    fs::create_directory(root / "large");
    largest = WriteLargestProgram(root / "large");
    std::string text = "VERSION = 2.1;\nNAME = \"Huge\";\nFLAG g;\n" + RayFunctionHead(0);
    const std::string statements = Statements(0, 0, 120);
    while (text.size() + statements.size() + 3 < 4 * 1024 * 1024 - 1024) text += statements;
    text += "}\n";
    huge = root / "huge.t16";
    WriteFile(huge, text);
  }
};

const Sources& GetSources() {
  static const Sources sources;
  return sources;
}

const fs::path& SourceOf(const benchmark::State& bench) {
  return bench.range(0) == 0 ? GetSources().largest : GetSources().huge;
}

void Label(benchmark::State& bench) { bench.SetLabel(bench.range(0) == 0 ? "largest program" : "4 MB source"); }

struct OpenWindow {
  NoDialogs dialogs;
  MainWindow window{dialogs};
  explicit OpenWindow(const fs::path& source) {
    window.show();
    window.LoadDocument(QString::fromStdString(source.string()));
    window.liveCheck()->CheckNow(0);
    WaitForCheck();
  }
  void WaitForCheck() {
    while (!window.liveCheck()->current()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

// A letter typed in the middle of the text, and the viewport painted at once;
// every tenth keystroke a check is started, so that the worker is busy while
// the following ones are typed. Its answers are taken between keystrokes,
// untimed (BM_ApplyCheck times them).
void BM_KeystrokeToPaint(benchmark::State& bench) {
  OpenWindow open(SourceOf(bench));
  EditorView* editor = open.window.editor();
  QTextCursor middle(editor->document()->findBlockByNumber(editor->document()->blockCount() / 2));
  editor->setTextCursor(middle);
  int keys = 0;
  for (auto _ : bench) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &press);
    editor->viewport()->repaint();
    bench.PauseTiming();
    if (++keys % 10 == 0) open.window.liveCheck()->CheckNow(0);
    QApplication::processEvents();
    bench.ResumeTiming();
  }
  Label(bench);
}

// A check's answer applied on the window's thread: marks, margin, outline,
// count.
void BM_ApplyCheck(benchmark::State& bench) {
  OpenWindow open(SourceOf(bench));
  const std::shared_ptr<const knowledge::Analysis> analysis = open.window.liveCheck()->current();
  for (auto _ : bench) {
    emit open.window.liveCheck()->checked(analysis, 0);
    open.window.editor()->viewport()->repaint();
  }
  bench.counters["diagnostics"] = static_cast<double>(analysis->diagnostics.size());
  Label(bench);
}

// What starting a check takes from the window's thread: the editor's text
// taken and the work handed to the worker; the check itself runs untimed.
void BM_StartCheck(benchmark::State& bench) {
  OpenWindow open(SourceOf(bench));
  int answers = 0;
  QObject::connect(open.window.liveCheck(), &LiveCheck::checked, [&answers] { ++answers; });
  for (auto _ : bench) {
    const int before = answers;
    open.window.liveCheck()->CheckNow(0);
    bench.PauseTiming();
    while (answers == before) QApplication::processEvents(QEventLoop::AllEvents, 5);
    bench.ResumeTiming();
  }
  Label(bench);
}

// The core alone: a whole analysis (diagnostics, declarations, tokens) of the
// text held in the documents.
void BM_CoreDiagnostics(benchmark::State& bench) {
  const std::string path = SourceOf(bench).string();
  knowledge::Documents documents;
  documents.Set(path, ReadFileWhole(path, 8 * 1024 * 1024).bytes);
  std::size_t diagnostics = 0;
  for (auto _ : bench) diagnostics = knowledge::Analyze(documents, path).diagnostics.size();
  bench.counters["diagnostics"] = static_cast<double>(diagnostics);
  Label(bench);
}

// The completion after "if (s0 == " on the last line of the text, over its
// analysis: the loop's nine states.
void BM_CoreCompletion(benchmark::State& bench) {
  const std::string path = SourceOf(bench).string();
  std::string text = ReadFileWhole(path, 8 * 1024 * 1024).bytes;
  // Where the last function ends, a comparison begun.
  const std::size_t end = text.rfind('}');
  text.insert(end, "    if (s0 == \n");
  int line = 1;
  for (std::size_t i = 0; i < end; ++i) line += text[i] == '\n';
  knowledge::Documents documents;
  documents.Set(path, text);
  const knowledge::Analysis analysis = knowledge::Analyze(documents, path);
  std::size_t found = 0;
  for (auto _ : bench) found = knowledge::CompleteAt(analysis, 0, line, 14).size();
  if (found != 9) bench.SkipWithError(("completions: " + std::to_string(found)).c_str());
  Label(bench);
}

}  // namespace
}  // namespace t16

BENCHMARK(t16::BM_KeystrokeToPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(t16::BM_ApplyCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(t16::BM_StartCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(t16::BM_CoreDiagnostics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(t16::BM_CoreCompletion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
