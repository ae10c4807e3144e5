#include "app/editor_view.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPageLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QUrl>

#include "app/highlighter.h"

namespace t16 {

namespace {

constexpr qreal kPrintMarginInches = 0.5;

QTextDocument::FindFlags ToFindFlags(const SearchRequest& request) {
  QTextDocument::FindFlags flags;
  if (request.matchCase) flags |= QTextDocument::FindCaseSensitively;
  if (request.wholeWord) flags |= QTextDocument::FindWholeWords;
  if (request.backwards) flags |= QTextDocument::FindBackward;
  return flags;
}

bool SelectionMatches(const QTextCursor& cursor, const SearchRequest& request) {
  if (!cursor.hasSelection()) return false;
  const Qt::CaseSensitivity sensitivity = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  return cursor.selectedText().compare(request.text, sensitivity) == 0;
}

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
}

void EditorView::ApplyEditorFont(const LogFont& font) {
  const bool modified = document()->isModified();
  setFont(ToEditorQFont(font));
  document()->setModified(modified);
}

bool EditorView::MarkLine(int line) {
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
  mark_ = QTextCursor(block);
  setTextCursor(QTextCursor(block));
  centerCursor();  // the marked line in the middle, with its context around it
  return true;
}

void EditorView::RemoveMark() {
  if (mark_.isNull()) return;
  mark_ = QTextCursor();
  highlighter_->SetMarkedBlock(QTextBlock(), QTextCharFormat());
}

bool EditorView::FindText(const SearchRequest& request) {
  if (request.text.isEmpty()) return false;
  const QTextDocument::FindFlags flags = ToFindFlags(request);
  QTextCursor found = document()->find(request.text, textCursor(), flags);
  if (found.isNull()) {
    QTextCursor wrap(document());
    if (request.backwards) wrap.movePosition(QTextCursor::End);
    found = document()->find(request.text, wrap, flags);
  }
  if (found.isNull()) return false;
  setTextCursor(found);
  return true;
}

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
  QTextCursor edit(document());
  edit.beginEditBlock();  // one undo step for the whole replacement
  int count = 0;
  QTextCursor found = document()->find(forward.text, QTextCursor(document()), flags);
  while (!found.isNull()) {
    found.insertText(replacement);
    ++count;
    found = document()->find(forward.text, found, flags);
  }
  edit.endEditBlock();
  return count;
}

void UseDefaultPrintMargins(QPrinter* printer) {
  printer->setPageMargins(QMarginsF(kPrintMarginInches, kPrintMarginInches, kPrintMarginInches, kPrintMarginInches),
                          QPageLayout::Inch);
}

void EditorView::PrintTo(QPrinter* printer) const {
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
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  return text;
}

void EditorView::SetLineEndings(const std::vector<LineEnding>& endings) {
  QTextBlock block = document()->begin();
  for (std::size_t i = 0; block.isValid(); block = block.next(), ++i) {
    block.setUserData(i < endings.size() ? new LineEndingData(endings[i]) : nullptr);
  }
}

std::vector<std::optional<LineEnding>> EditorView::LineEndings() const {
  std::vector<std::optional<LineEnding>> endings;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const auto* data = static_cast<const LineEndingData*>(block.userData());
    endings.push_back(data ? std::optional<LineEnding>(data->ending) : std::nullopt);
  }
  return endings;
}

void EditorView::keyPressEvent(QKeyEvent* event) {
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
    emit fileDropped(path);
    return;
  }
  QPlainTextEdit::dropEvent(event);
}

}  // namespace t16
