/*
 * Fills a list with the compiler's messages and turns a double click or Enter on a row into a
 * request for its source line. FillMessages copies a diagnostic's file and line into the row's
 * item data, and JumpToDiagnostic reads them back from there, so the pane keeps no reference to
 * the message list. It opens and marks no file itself: closing, jumping and ending a mark all
 * leave here as signals.
 */
#include "app/message_pane.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

#include "compiler/frontend/diagnostics.h"
#include "dialogs/native_paths.h"

namespace t16 {

namespace {

// Height in pixels of the strip above the list. The close button is a square of this side, and
// resizeEvent starts the list right below it.
constexpr int kTopStrip = 20;
// Where a diagnostic's message line keeps its file and line.
constexpr int kFileRole = Qt::UserRole;
// Set on diagnostics' rows alone: JumpToDiagnostic tells them from plain lines by whether this
// role holds a value.
constexpr int kLineRole = Qt::UserRole + 1;

}  // namespace

MessagePane::MessagePane(QWidget* parent) : QWidget(parent) {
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

void MessagePane::FillMessages(const MessageList& messages, const QString& sourcePath) {
  list_->clear();
  QStringList paths{sourcePath};
  for (const Diagnostic& diagnostic : messages.diagnostics()) paths << QString::fromStdString(diagnostic.file);
  paths.removeDuplicates();
  // The bound is tested before the slot is read, so a full list stops at kSlots. With the first
  // unused mark in slot 3, slots 0 to 2 become rows.
  for (std::size_t slot = 0; slot < MessageList::kSlots && messages[slot] != MessageList::kUnused; ++slot) {
    // Constructing the item with list_ appends it and makes the list its owner.
    auto* item = new QListWidgetItem(WithNativePaths(QString::fromStdString(messages[slot]), paths), list_);
    item->setToolTip(item->text());
    if (const Diagnostic* diagnostic = messages.DiagnosticAt(slot)) {
      item->setData(kFileRole, QString::fromStdString(diagnostic->file));
      item->setData(kLineRole, diagnostic->line);
    }
  }
  // As long as no row is current, JumpToDiagnostic finds no item and asks for no file.
  list_->setCurrentRow(-1);
}

void MessagePane::ClearList() { list_->clear(); }

// The row gets no line role, so a jump from it only ends the earlier mark.
void MessagePane::AppendLine(const QString& text) {
  auto* item = new QListWidgetItem(text, list_);
  item->setToolTip(text);
  list_->scrollToItem(item);
}

void MessagePane::JumpToDiagnostic() {
  // Sent before the row is examined, so a jump from a plain line ends the old mark too, and before
  // diagnosticActivated, so that it cannot end the new one.
  emit markEnds();
  const QListWidgetItem* item = list_->currentItem();
  if (!item || !item->data(kLineRole).isValid()) return;
  emit diagnosticActivated(item->data(kFileRole).toString(), item->data(kLineRole).toInt());
}

void MessagePane::ApplyMessageFont(const LogFont& font) { list_->setFont(ToQFont(font)); }

// The loss of focus is only observed and still reaches the list; Return and the keypad's Enter are
// consumed here.
bool MessagePane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_) {
    if (event->type() == QEvent::FocusOut) emit markEnds();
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
  // A pane 15 pixels high would give the list a height of -5; it gets 0 instead.
  list_->setGeometry(0, kTopStrip, width(), qMax(0, height() - kTopStrip));
}

}  // namespace t16
