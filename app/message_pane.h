// The message pane under the editor: the compiler's progress lines and
// diagnostics. Double-clicking a diagnostic asks for its file and line; the
// main window opens the one and marks the other.
#pragma once

#include <QWidget>

#include "app/app_settings.h"

class QListWidget;
class QToolButton;

namespace t16 {

class MessageList;

class MessagePane : public QWidget {
  Q_OBJECT

 public:
  explicit MessagePane(QWidget* parent = nullptr);

  // The slots before the first "FFFF", all 1 000 when there is none; each
  // diagnostic's message line carries its file and line. The compiled
  // file and the diagnostics' files are shown with the system's separators.
  void FillMessages(const MessageList& messages, const QString& sourcePath = {});
  void ClearList();
  // A line of the application's own below the list, such as the end of a
  // transfer, scrolled into view.
  void AppendLine(const QString& text);
  // The current row: the end of an earlier mark, then, on a diagnostic's
  // message line, diagnosticActivated.
  void JumpToDiagnostic();
  void ApplyMessageFont(const LogFont& font);

  QListWidget* list() const { return list_; }
  QToolButton* closeButton() const { return closeButton_; }

 signals:
  void closeRequested();
  void diagnosticActivated(const QString& file, int line);
  // At every jump and when the list loses the focus: a marked line is no
  // longer what the user looks at.
  void markEnds();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* closeButton_;
  QListWidget* list_;
};

}  // namespace t16
