// The source editor: plain text, no word wrap, the editing, find and print
// commands, and the mark that a jump to a diagnostic puts on a line.
#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <optional>
#include <vector>

#include "app/app_settings.h"
#include "app/document.h"

class QMimeData;
class QPrinter;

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
  std::vector<std::optional<LineEnding>> LineEndings() const;

 signals:
  void fileDropped(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QTextCursor mark_;  // follows the line through edits, as a block could not
  Highlighter* highlighter_;
};

// The first local file among dropped data, or an empty string.
QString DroppedFile(const QMimeData* mime);

// Half an inch on every side, until the user sets margins in Page Setup.
void UseDefaultPrintMargins(QPrinter* printer);

inline constexpr QRgb kMarkColor = qRgb(192, 32, 32);

}  // namespace t16
