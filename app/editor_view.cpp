/*
 * Adds checking marks, completion, search, line endings and printing to a plain text widget.
 * Diagnostics arrive through ShowAnalysis, which stores them with the document's revision; the
 * waves and the margin are drawn from them, and the tooltips answer only while that revision still
 * holds. Keys pass through keyPressEvent, which asks by signal for completions that
 * ShowCompletions then offers. Colouring belongs to the highlighter, which paintEvent hurries
 * along for the blocks in view. Line endings live on the text blocks, so SetLineEndings has to
 * follow SetSourceText, whose new blocks carry none.
 */
#include "app/editor_view.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QToolTip>
#include <QUrl>

#include "app/highlighter.h"
#include "dialogs/tool_tip.h"
#include "compiler/frontend/diagnostics.h"
#include "compiler/frontend/source_text.h"
#include "image/cp1251.h"
#include "knowledge/analysis.h"
#include "knowledge/queries.h"

namespace t16 {

namespace {

constexpr qreal kPrintMarginInches = 0.5;

constexpr QRgb kErrorColor = qRgb(224, 0, 0);
constexpr QRgb kWarningColor = qRgb(230, 150, 0);
constexpr std::size_t kShownFile = 0;  // the document is the analysis's main file

// A character the compiler takes as part of a name.
bool IsNameChar(QChar c) {
  // The compiler's test takes a CP1251 byte, so the character is converted first; whatever does
  // not become exactly one byte, or becomes '?', ends a name. The cast keeps bytes from 0x80 up,
  // the Cyrillic letters among them, from turning negative.
  const std::string byte = Utf8ToCp1251(QString(c).toStdString());
  return byte.size() == 1 && byte[0] != '?' && IsNameCharacter(static_cast<unsigned char>(byte[0]));
}

// The margin beside the text, where a line with a diagnostic has its mark.
class DiagnosticMargin : public QWidget {
 public:
  explicit DiagnosticMargin(EditorView* editor) : QWidget(editor), editor_(editor) {
    setObjectName(QStringLiteral("diagnosticMargin"));
  }
  QSize sizeHint() const override { return {EditorView::kMarginWidth, 0}; }

 protected:
  // Drawn by the editor, because the block geometry it needs is protected in QPlainTextEdit.
  void paintEvent(QPaintEvent* event) override { editor_->PaintMargin(event); }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      // The margin and the viewport have the same top, so the mouse's height serves for both.
      // Blocks count from 0, diagnostics from 1.
      const QTextCursor at = editor_->cursorForPosition(QPoint(0, help->pos().y()));
      return ShowToolTipAt(help, editor_->MarginToolTip(at.blockNumber() + 1), this);
    }
    return QWidget::event(event);
  }

 private:
  EditorView* editor_;
};

QTextDocument::FindFlags ToFindFlags(const SearchRequest& request) {
  QTextDocument::FindFlags flags;
  if (request.matchCase) flags |= QTextDocument::FindCaseSensitively;
  if (request.wholeWord) flags |= QTextDocument::FindWholeWords;
  if (request.backwards) flags |= QTextDocument::FindBackward;
  return flags;
}

// Keeps ReplaceText from overwriting a selection that is not the searched text. The whole
// selection is compared: "ports" is no match for "port".
bool SelectionMatches(const QTextCursor& cursor, const SearchRequest& request) {
  if (!cursor.hasSelection()) return false;
  const Qt::CaseSensitivity sensitivity = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  return cursor.selectedText().compare(request.text, sensitivity) == 0;
}

// The block it is set on owns it and deletes it along with itself.
class LineEndingData : public QTextBlockUserData {
 public:
  explicit LineEndingData(LineEnding ending) : ending(ending) {}
  const LineEnding ending;
};

}  // namespace

QString DroppedFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return QString();
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return QString();
}

EditorView::EditorView(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("editor"));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  highlighter_ = new Highlighter(document(), LanguageVocabulary());
  margin_ = new DiagnosticMargin(this);
  // Leaves free the strip that resizeEvent lays the margin widget over.
  setViewportMargins(kMarginWidth, 0, 0, 0);
  // Keeps the margin in step with the text: a scroll moves its pixels by the same amount, any
  // other update repaints the same rows.
  connect(this, &QPlainTextEdit::updateRequest, margin_, [this](const QRect& rect, int dy) {
    if (dy != 0) {
      margin_->scroll(0, dy);
    } else {
      margin_->update(0, rect.y(), margin_->width(), rect.height());
    }
  });
  completions_ = new QStringListModel(this);
  completer_ = new QCompleter(completions_, this);
  // Only attached to the editor, the completer shows the list but inserts nothing;
  // InsertCompletion does that once a word is chosen.
  completer_->setWidget(this);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseSensitive);
  // The words are offered in the order the caller gave them, and the completer must not assume
  // that they are sorted.
  completer_->setModelSorting(QCompleter::UnsortedModel);
  completer_->setMaxVisibleItems(12);
  completer_->popup()->setObjectName(QStringLiteral("completionPopup"));
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &EditorView::InsertCompletion);
}

void EditorView::ShowAnalysis(std::shared_ptr<const knowledge::Analysis> analysis) {
  analysis_ = std::move(analysis);
  // The revision is taken now, not when the check began, so the caller must pass an analysis of
  // the text as it stands at this moment.
  analysisRevision_ = document()->revision();
  marks_.clear();
  if (analysis_) {
    for (const knowledge::Diagnostic& d : analysis_->diagnostics) {
      if (d.at.file != kShownFile) continue;
      const QTextBlock block = document()->findBlockByNumber(std::max(d.at.line, 1) - 1);
      if (!block.isValid()) continue;
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(block);
      if (d.at.column >= 0) {
        // A block's length counts its separator, so length() - 1 is the end of its text. With 10
        // characters, a token at column 8 of length 5 is marked from 8 to 10 and does not run into
        // the next line.
        mark.cursor.setPosition(block.position() + std::min(d.at.column, block.length() - 1));
        mark.cursor.setPosition(block.position() + std::min(d.at.column + d.at.length, block.length() - 1),
                                QTextCursor::KeepAnchor);
      } else {
        // The whole line but its indentation.
        const QString text = block.text();
        int first = 0;
        while (first < text.size() && text[first].isSpace()) ++first;
        mark.cursor.setPosition(block.position() + first);
        mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      }
      mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      mark.format.setUnderlineColor(QColor(d.kind == DiagnosticKind::kWarning ? kWarningColor : kErrorColor));
      mark.format.setToolTip(QString::fromStdString(d.text));
      marks_.append(mark);
    }
  }
  // Replaces the earlier set as a whole, so an empty list, as after a null analysis, takes the old
  // waves away.
  setExtraSelections(marks_);
  // The margin paints from the analysis, not from these selections, and needs its own repaint.
  margin_->update();
}

QStringList EditorView::DiagnosticsOn(int line, int column, bool wholeLine) const {
  QStringList texts;
  if (!AnalysisCurrent()) return texts;
  for (const knowledge::Diagnostic& d : analysis_->diagnostics) {
    if (d.at.file != kShownFile || std::max(d.at.line, 1) != line) continue;
    // The end is included because the mouse's place is a gap between characters: over the right
    // half of a token's last letter it is already the gap after it. A token at column 4 of length
    // 3 answers for 4 to 7. A negative column stands for the whole line.
    if (wholeLine || d.at.column < 0 || (column >= d.at.column && column <= d.at.column + d.at.length)) {
      texts.append(QString::fromStdString(d.text));
    }
  }
  return texts;
}

QString EditorView::MarginToolTip(int line) const { return DiagnosticsOn(line, 0, true).join(u'\n'); }

QString EditorView::ToolTipAt(const QTextCursor& place) const {
  const int line = place.blockNumber() + 1;
  const int column = place.positionInBlock();
  const QStringList diagnostics = DiagnosticsOn(line, column, false);
  if (!diagnostics.isEmpty()) return diagnostics.join(u'\n');
  // Also guards the dereference below, since a null analysis is never current.
  if (!AnalysisCurrent()) return {};
  return QString::fromStdString(knowledge::HoverAt(*analysis_, kShownFile, line, column, knowledge::Language::kRussian));
}

void EditorView::PaintMargin(QPaintEvent* event) {
  QPainter painter(margin_);
  painter.fillRect(event->rect(), palette().window());
  if (!analysis_) return;
  // The worst diagnostic of each line.
  QMap<int, DiagnosticKind> lines;
  for (const knowledge::Diagnostic& d : analysis_->diagnostics) {
    if (d.at.file != kShownFile) continue;
    const int line = std::max(d.at.line, 1);
    // A line not yet in the map starts as a warning, and the greater kind stays. This relies on
    // the order of the enumerators: kWarning has to be the lowest.
    lines[line] = std::max(lines.value(line, DiagnosticKind::kWarning), d.kind);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    // Blocks come from top to bottom, so nothing further down can need painting.
    if (box.top() > event->rect().bottom()) break;
    const auto found = lines.find(block.blockNumber() + 1);
    if (found == lines.end()) continue;
    // At most 10 pixels across, less for a small font, and centred on the line: with a font 16
    // high the dot is 10 and starts 3 below the line's top.
    const qreal size = std::min<qreal>(kMarginWidth - 4, fontMetrics().height() - 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(*found == DiagnosticKind::kWarning ? kWarningColor : kErrorColor));
    painter.drawEllipse(QRectF(2, box.top() + (fontMetrics().height() - size) / 2, size, size));
  }
}

void EditorView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // No layout manages the margin, so it is placed by hand at each resize, inside the frame.
  const QRect inside = contentsRect();
  margin_->setGeometry(QRect(inside.left(), inside.top(), kMarginWidth, inside.height()));
}

bool EditorView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // Tooltip events for the text reach the viewport, so the position is already in the
    // coordinates cursorForPosition expects.
    auto* help = static_cast<QHelpEvent*>(event);
    return ShowToolTipAt(help, ToolTipAt(cursorForPosition(help->pos())), viewport());
  }
  return QPlainTextEdit::viewportEvent(event);
}

// Walks back from the caret and ignores what follows it: with the caret before the "d" of "speed"
// the result is "spee". Empty when no name character precedes the caret.
QString EditorView::WordBeforeCaret() const {
  const QTextCursor caret = textCursor();
  const QString text = caret.block().text();
  int start = caret.positionInBlock();
  const int end = start;
  while (start > 0 && IsNameChar(text[start - 1])) --start;
  return text.mid(start, end - start);
}

void EditorView::ShowCompletions(const QStringList& words) {
  completions_->setStringList(words);
  if (words.isEmpty()) {
    completer_->popup()->hide();
    return;
  }
  // The prefix filters the list, so it is set before the popup opens and its first row is chosen.
  completer_->setCompletionPrefix(WordBeforeCaret());
  QRect place = cursorRect();
  // cursorRect counts from the viewport, the completer from the whole widget, which begins a
  // margin's width further left.
  place.translate(viewportMargins().left(), 0);
  // As wide as the longest word, so that none is cut.
  QAbstractItemView* popup = completer_->popup();
  int widest = 0;
  for (const QString& word : words) widest = std::max(widest, popup->fontMetrics().horizontalAdvance(word));
  place.setWidth(widest + popup->verticalScrollBar()->sizeHint().width() + 2 * popup->frameWidth() + 24);
  completer_->complete(place);
  // With the first match current, Enter takes it without an arrow key. The index is of the
  // filtered model, not of the full word list.
  completer_->popup()->setCurrentIndex(completer_->completionModel()->index(0, 0));
}

void EditorView::InsertCompletion(const QString& word) {
  QTextCursor caret = textCursor();
  // Selects the part already typed, so that the insertion replaces it: for "spee" and "speed" four
  // characters go and five come.
  caret.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, WordBeforeCaret().size());
  caret.insertText(word);  // one undo step
  setTextCursor(caret);
}

void EditorView::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) emit declarationRequested();
}

void EditorView::ApplyEditorFont(const LogFont& font) {
  const bool modified = document()->isModified();
  setFont(ToEditorQFont(font));
  document()->setModified(modified);
}

bool EditorView::MarkLine(int line) {
  // The old mark goes first, so it is gone even when the line asked for does not exist.
  RemoveMark();
  if (line < 1 || line > document()->blockCount()) return false;
  const QTextBlock block = document()->findBlockByNumber(line - 1);
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  // Upright everywhere: an italic comment has its underline lower than
  // the words before it, and the line's mark would step.
  format.setFontItalic(false);
  format.setFontUnderline(true);
  format.setForeground(QColor(kMarkColor));
  // Through the layout, as the highlighting is: bold changes the glyphs, and
  // an extra selection could only recolour them.
  highlighter_->SetMarkedBlock(block, format);
  // The cursor is kept for HasMark and markedBlock; the highlighter keeps a mark of its own, and
  // both must be set and cleared together.
  mark_ = QTextCursor(block);
  setTextCursor(QTextCursor(block));
  centerCursor();  // the marked line in the middle, with its context around it
  return true;
}

void EditorView::RemoveMark() {
  if (mark_.isNull()) return;
  mark_ = QTextCursor();
  // An invalid block clears the highlighter's mark and recolours the line that had it.
  highlighter_->SetMarkedBlock(QTextBlock(), QTextCharFormat());
}

bool EditorView::FindText(const SearchRequest& request) {
  if (request.text.isEmpty()) return false;
  const QTextDocument::FindFlags flags = ToFindFlags(request);
  // The search starts past the current selection, so repeating it moves on to the next match.
  QTextCursor found = document()->find(request.text, textCursor(), flags);
  if (found.isNull()) {
    // The second try runs from the far end over the whole document, so a lone match is found again
    // and still counts as success. When both fail, the caret stays where it was.
    QTextCursor wrap(document());
    if (request.backwards) wrap.movePosition(QTextCursor::End);
    found = document()->find(request.text, wrap, flags);
  }
  if (found.isNull()) return false;
  setTextCursor(found);
  return true;
}

// With no match selected it only finds one, and the next call replaces it. The result tells
// whether another match was found, not whether something was replaced.
bool EditorView::ReplaceText(const SearchRequest& request, const QString& replacement) {
  QTextCursor cursor = textCursor();
  if (SelectionMatches(cursor, request)) {
    cursor.insertText(replacement);
    setTextCursor(cursor);
  }
  return FindText(request);
}

int EditorView::ReplaceAll(const SearchRequest& request, const QString& replacement) {
  if (request.text.isEmpty()) return 0;
  SearchRequest forward = request;
  forward.backwards = false;
  const QTextDocument::FindFlags flags = ToFindFlags(forward);
  // This cursor changes no text itself. The edit block belongs to the document, so the insertions
  // made through the other cursor join it, and it must be closed on every way out.
  QTextCursor edit(document());
  edit.beginEditBlock();  // one undo step for the whole replacement
  int count = 0;
  QTextCursor found = document()->find(forward.text, QTextCursor(document()), flags);
  while (!found.isNull()) {
    found.insertText(replacement);
    ++count;
    // Goes on after the inserted text, so a replacement that contains the searched text is not
    // matched again: "a" to "aa" turns "aba" into "aabaa" with a count of 2.
    found = document()->find(forward.text, found, flags);
  }
  edit.endEditBlock();
  return count;
}

void EditorView::SetSourceText(const QString& text) {
  // The text is set inside the highlighter's call, which stops watching the document meanwhile and
  // then colours it in slices.
  highlighter_->ReplaceText([&] { setPlainText(text); });
}

bool EditorView::HighlightingPending() const { return highlighter_->Pending(); }

void EditorView::paintEvent(QPaintEvent* event) {
  const int bottom = viewport()->height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom) break;
    // Colours the blocks in view that the slices have not reached, before the base class paints
    // them; for the others it does nothing.
    highlighter_->Show(block);
  }
  QPlainTextEdit::paintEvent(event);
}

void UseDefaultPrintMargins(QPrinter* printer) {
  printer->setPageMargins(QMarginsF(kPrintMarginInches, kPrintMarginInches, kPrintMarginInches, kPrintMarginInches),
                          QPageLayout::Inch);
}

void EditorView::PrintTo(QPrinter* printer) const {
  // Only text and font go into the copy, so colours, waves and the line mark are not printed, and
  // the layout on screen is left alone.
  QTextDocument copy;
  copy.setDefaultFont(font());
  copy.setPlainText(SourceText());
  // Laid out on the printer itself with a page size of its own, the copy
  // prints at its true size and without the two-centimetre margin that
  // QTextDocument::print adds to an unpaginated document.
  copy.documentLayout()->setPaintDevice(printer);
  copy.setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
  copy.setDocumentMargin(0);
  copy.print(printer);
}

QString EditorView::SourceText() const {
  // toPlainText would turn no-break spaces into blanks. The raw text keeps them but has Unicode
  // separators for line breaks, which are changed to newlines here.
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  return text;
}

void EditorView::SetLineEndings(const std::vector<LineEnding>& endings) {
  QTextBlock block = document()->begin();
  for (std::size_t i = 0; block.isValid(); block = block.next(), ++i) {
    // The block takes ownership. Blocks beyond the list are cleared of any earlier ending: three
    // blocks with two endings leave the last without one.
    block.setUserData(i < endings.size() ? new LineEndingData(endings[i]) : nullptr);
  }
}

std::vector<std::optional<LineEnding>> EditorView::LineEndings() const {
  std::vector<std::optional<LineEnding>> endings;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    // The cast holds only while LineEndingData is the sole kind of user data set on these blocks.
    const auto* data = static_cast<const LineEndingData*>(block.userData());
    endings.push_back(data ? std::optional<LineEnding>(data->ending) : std::nullopt);
  }
  return endings;
}

void EditorView::keyPressEvent(QKeyEvent* event) {
  // While the list is open its keys choose: the completer takes them.
  if (completer_->popup()->isVisible()) {
    switch (event->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
      case Qt::Key_Escape:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        // Ignored and not passed on, so that Enter or Tab does not also change the text.
        event->ignore();
        return;
      default:
        break;
    }
  }
  if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
    emit completionRequested();
    return;
  }
  // Taken before the base class sees the key, which would otherwise undo in the document alone.
  if (undoHandler_ && event->matches(QKeySequence::Undo)) {
    undoHandler_();
    return;
  }
  // Alt with a key is a command (a menu's mnemonic), never text; Ctrl+Alt
  // is AltGr on Windows and types.
  if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier) &&
      !event->text().isEmpty() && event->text().at(0).isPrint()) {
    event->ignore();
    return;
  }
  // Shift+Enter would break the line inside its block: the file and the
  // compiler would count one line more than the editor does.
  if (event->matches(QKeySequence::InsertLineSeparator)) {
    QTextCursor cursor = textCursor();
    cursor.insertBlock();  // over the selection, as Enter types
    setTextCursor(cursor);
    ensureCursorVisible();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
  // Read after the base class has handled the key, so it includes the character just typed or
  // lacks the one just deleted.
  const QString word = WordBeforeCaret();
  if (completer_->popup()->isVisible()) {
    if (word.isEmpty()) {
      completer_->popup()->hide();
    } else {
      completer_->setCompletionPrefix(word);
      completer_->popup()->setCurrentIndex(completer_->completionModel()->index(0, 0));
    }
  } else if (word.size() == 2 && !event->text().isEmpty() && IsNameChar(event->text().back())) {
    emit completionRequested();  // the second letter of a word
  }
}

void EditorView::dragEnterEvent(QDragEnterEvent* event) {
  // A dropped file opens as the document (the main window does that); only
  // text is dropped into the editor.
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  QPlainTextEdit::dragEnterEvent(event);
}

void EditorView::dragMoveEvent(QDragMoveEvent* event) {
  // Tested again on every move, as the base class could accept the drag as text.
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  QPlainTextEdit::dragMoveEvent(event);
}

void EditorView::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (!path.isEmpty()) {
    event->acceptProposedAction();
    // The path goes out by signal, and the base class is skipped so that it does not insert the
    // file's address as text.
    emit fileDropped(path);
    return;
  }
  QPlainTextEdit::dropEvent(event);
}

}  // namespace t16
