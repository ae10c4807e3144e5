#include "message_pane.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

#include "diagnostics.h"
#include "editor_view.h"

namespace t16 {

namespace {

constexpr int kTopStrip = 20;

}  // namespace

std::optional<int> DiagnosticLine(const QString& item) {
  if (item.isEmpty() || !(item[0] >= u'0' && item[0] <= u'9')) return std::nullopt;
  qsizetype end = 0;
  while (end < item.size() && item[end] >= u'0' && item[end] <= u'9') ++end;
  bool ok = false;
  const int line = item.left(end).toInt(&ok);
  return ok ? line : 0;  // too many digits for any line: no line to mark
}

MessagePane::MessagePane(EditorView* editor, std::function<bool(const QString&)> open, QWidget* parent)
    : QWidget(parent), editor_(editor), open_(std::move(open)) {
  setObjectName(QStringLiteral("messagePane"));
  closeButton_ = new QToolButton(this);
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  closeButton_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
  closeButton_->setToolTip(QStringLiteral("Закрыть окно сообщений"));
  closeButton_->setAccessibleName(QStringLiteral("Закрыть окно сообщений"));
  closeButton_->setAutoRaise(true);
  closeButton_->setGeometry(0, 0, kTopStrip, kTopStrip);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("messageList"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A path or a diagnostic longer than the pane scrolls into view; elided,
  // its end (the line number, the reason) would be lost.
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setWordWrap(false);
  list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Not uniform sizes: the list's width would be its first line's, and a
  // longer line below would be cut off instead of scrolled to.
  list_->installEventFilter(this);
  connect(closeButton_, &QToolButton::clicked, this, &MessagePane::closeRequested);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { JumpToDiagnostic(); });
}

void MessagePane::FillMessages(const MessageList& messages) {
  QStringList items;
  for (std::size_t slot = 0; slot < MessageList::kSlots && messages[slot] != MessageList::kUnused; ++slot) {
    items.append(QString::fromStdString(messages[slot]));
  }
  list_->clear();
  list_->addItems(items);
  for (int row = 0; row < list_->count(); ++row) list_->item(row)->setToolTip(list_->item(row)->text());
  list_->setCurrentRow(-1);
}

void MessagePane::ClearList() { list_->clear(); }

void MessagePane::JumpToDiagnostic() {
  RemoveLineHighlight();
  const int row = list_->currentRow();
  if (row < 0) return;
  const std::optional<int> line = DiagnosticLine(list_->item(row)->text());
  // A diagnostic always follows the line naming its file.
  if (!line || row == 0) return;
  // A line of a file that did not open, or that the user kept from
  // replacing the document, is not looked for in another file.
  if (!open_(list_->item(row - 1)->text())) return;
  if (editor_->MarkLine(*line)) lineMarked_ = true;
}

void MessagePane::RemoveLineHighlight() {
  if (!lineMarked_) return;
  editor_->RemoveMark();
  lineMarked_ = false;
}

void MessagePane::ApplyMessageFont(const LogFont& font) { list_->setFont(ToQFont(font)); }

bool MessagePane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_) {
    if (event->type() == QEvent::FocusOut) RemoveLineHighlight();
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        JumpToDiagnostic();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MessagePane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  list_->setGeometry(0, kTopStrip, width(), qMax(0, height() - kTopStrip));
}

}  // namespace t16
