// The message pane under the editor: the compiler's progress lines and
// diagnostics. Double-clicking a diagnostic opens its file and marks its line.
#pragma once

#include <functional>

#include <QWidget>

#include "app_settings.h"

class QListWidget;
class QToolButton;

namespace t16 {

class EditorView;
class MessageList;

class MessagePane : public QWidget {
  Q_OBJECT

 public:
  // open makes the file the visible document (the user may be asked to save
  // the current one first) and says whether it now is.
  MessagePane(EditorView* editor, std::function<bool(const QString& path)> open, QWidget* parent = nullptr);

  // The slots before the first "FFFF", all 1 000 when there is none.
  void FillMessages(const MessageList& messages);
  void ClearList();
  void JumpToDiagnostic();
  void RemoveLineHighlight();
  void ApplyMessageFont(const LogFont& font);

  QListWidget* list() const { return list_; }
  QToolButton* closeButton() const { return closeButton_; }
  bool lineMarked() const { return lineMarked_; }

 signals:
  void closeRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  EditorView* editor_;
  std::function<bool(const QString&)> open_;
  QToolButton* closeButton_;
  QListWidget* list_;
  bool lineMarked_ = false;
};

// The line number a diagnostic item starts with, or nullopt when the item
// does not start with a digit (file lines, progress lines, separators).
std::optional<int> DiagnosticLine(const QString& item);

}  // namespace t16
