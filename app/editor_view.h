// The source editor: plain text, no word wrap, the editing, find and print
// commands, and the mark that a jump to a diagnostic puts on a line.
#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_settings.h"
#include "app/document.h"

class QCompleter;
class QMimeData;
class QPrinter;
class QStringListModel;

namespace t16::knowledge {
struct Analysis;
}

namespace t16 {

class Highlighter;

struct SearchRequest {
  QString text;
  bool matchCase = false;
  bool wholeWord = false;
  bool backwards = false;
};

class EditorView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit EditorView(QWidget* parent = nullptr);

  // What the undo key does instead of undoing here, for a window whose
  // undo of some steps also changes files.
  void SetUndoHandler(std::function<void()> handler) { undoHandler_ = std::move(handler); }

  // Face and size of the record, never bold; the modified flag stays as it was.
  void ApplyEditorFont(const LogFont& font);

  // Marks line n (from 1) in bold, underlined dark red and puts the caret at
  // its start; false when there is no such line. The text and its modified
  // flag are not touched: the mark is drawn over the text.
  bool MarkLine(int line);
  void RemoveMark();
  bool HasMark() const { return !mark_.isNull(); }
  // The marked line, invalid when there is none.
  QTextBlock markedBlock() const { return mark_.isNull() ? QTextBlock() : mark_.block(); }

  // From the caret on, wrapping around the document once.
  bool FindText(const SearchRequest& request);
  // Replaces the selection when it is a match, then finds the next one.
  bool ReplaceText(const SearchRequest& request, const QString& replacement);
  int ReplaceAll(const SearchRequest& request, const QString& replacement);

  // The text within the printer's margins: those of Page Setup.
  void PrintTo(QPrinter* printer) const;

  // The text exactly as typed: no-break spaces stay what they are.
  QString SourceText() const;

  // The file's ending after each line, carried by the lines themselves so
  // that it moves with them when lines are added or removed above; a line
  // typed in has none (nullopt).
  void SetLineEndings(const std::vector<LineEnding>& endings);
  // Replaces the whole text; a long one is coloured in slices, what is shown
  // first.
  void SetSourceText(const QString& text);
  bool HighlightingPending() const;
  std::vector<std::optional<LineEnding>> LineEndings() const;

  // A check of the text shown (the document is the analysis's main file):
  // each of its diagnostics underlined with a wave at its token (or its
  // line), marked in the margin, and explained in a tooltip; a tooltip
  // elsewhere shows the hover of the language's word or the declaration of
  // the name under the mouse. nullptr takes the marks away. The marks move
  // with the text; the tooltips wait for the next check once it changes.
  void ShowAnalysis(std::shared_ptr<const knowledge::Analysis> analysis);
  const QList<QTextEdit::ExtraSelection>& diagnosticMarks() const { return marks_; }
  // The tooltip for a place of the text: its diagnostics, or its hover.
  QString ToolTipAt(const QTextCursor& place) const;
  // The margin's tooltip for a line (from 1): its diagnostics.
  QString MarginToolTip(int line) const;
  QWidget* margin() const { return margin_; }

  // The completions offered at the caret, the word begun there completing.
  void ShowCompletions(const QStringList& words);
  QCompleter* completer() const { return completer_; }
  // The part of a name that ends at the caret.
  QString WordBeforeCaret() const;

  void PaintMargin(QPaintEvent* event);
  static constexpr int kMarginWidth = 14;

 signals:
  void fileDropped(const QString& path);
  // Ctrl+Space, or the second letter of a word typed.
  void completionRequested();
  // Ctrl and a click on a name: the caret is on it.
  void declarationRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  std::function<void()> undoHandler_;
  void InsertCompletion(const QString& word);
  // The diagnostics of the shown file on a line, and whether one is an error.
  QStringList DiagnosticsOn(int line, int column, bool wholeLine) const;
  bool AnalysisCurrent() const { return analysis_ && analysisRevision_ == document()->revision(); }

  QTextCursor mark_;  // follows the line through edits, as a block could not
  Highlighter* highlighter_;
  std::shared_ptr<const knowledge::Analysis> analysis_;
  // The revision of the text the analysis read: formatting leaves it, an edit moves it on.
  int analysisRevision_ = -1;
  QList<QTextEdit::ExtraSelection> marks_;
  QWidget* margin_;
  QCompleter* completer_;
  QStringListModel* completions_;
};

// The first local file among dropped data, or an empty string.
QString DroppedFile(const QMimeData* mime);

// Half an inch on every side, until the user sets margins in Page Setup.
void UseDefaultPrintMargins(QPrinter* printer);

inline constexpr QRgb kMarkColor = qRgb(192, 32, 32);

}  // namespace t16
