// Checking the document as it is typed: a short pause after the last change
// starts a compilation of the editor's text on a worker thread; its
// analysis comes back to the window's thread, and one that newer text has
// overtaken is dropped there. Typing never waits for a check.
#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/text_pieces.h"
#include "knowledge/analysis.h"

namespace t16 {

// The editor's text as a check compiles it: one byte of Windows-1251 for each
// of its UTF-16 units, so that a column of the check is a column of the
// editor; what the code page cannot hold becomes '?'.
std::string CheckedBytes(const QString& text);
std::string CheckedBytes(const TextPieces& pieces);

class LiveCheck : public QObject {
  Q_OBJECT

 public:
  // What a check compiles: the main file's path and the editor's text,
  // taken on the window's thread when the check starts as shared pieces and
  // turned into Windows-1251 on the worker.
  struct Snapshot {
    std::string path;
    TextPieces text;
  };
  static constexpr int kPauseMs = 300;

  LiveCheck(std::function<Snapshot()> snapshot, QObject* parent = nullptr);
  ~LiveCheck() override;  // waits for a check under way, whose answer is then dropped

  void SetEnabled(bool enabled);
  bool enabled() const { return enabled_; }

  // The text changed: what was checked is out of date, and a check follows
  // the pause.
  void TextChanged();
  // A check at once, its answer marked as asked for (completion, navigation).
  void CheckNow(int purpose);

  // The newest analysis that matches the text, or nullptr.
  std::shared_ptr<const knowledge::Analysis> current() const { return current_; }
  QTimer& pauseTimer() { return pause_; }

 signals:
  // A check of the text as it stands now; purpose is CheckNow's, 0 after a pause.
  void checked(std::shared_ptr<const knowledge::Analysis> analysis, int purpose);

 private:
  void Start(int purpose);
  void Finished(std::shared_ptr<const knowledge::Analysis> analysis, int generation, int purpose);

  std::function<Snapshot()> snapshot_;
  QTimer pause_;
  QThreadPool pool_;
  int generation_ = 0;  // of the text; a check carries the one it saw
  bool enabled_ = true;
  std::shared_ptr<const knowledge::Analysis> current_;
};

}  // namespace t16
