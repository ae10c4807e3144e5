/*
 * Runs the search and replace window: its fields and switches become a SearchRequest, and the
 * editor does the searching. Find, the Replace buttons and an outside FindNext() all go through
 * request(), so they read the widgets as they stand at that moment. ShowMode() turns the one
 * window into either form by hiding the widgets the other form needs. A search that finds nothing
 * is reported through notFound() rather than by a message here. After a successful FindNext() the
 * window moves off the line of the match.
 */
#include "app/find_dialog.h"

#include <QScreen>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace t16 {

FindDialog::FindDialog(EditorView* editor, QWidget* parent) : QDialog(parent), editor_(editor) {
  setObjectName(QStringLiteral("findDialog"));
  findField_ = new QLineEdit(this);
  replaceField_ = new QLineEdit(this);
  auto* findLabel = new QLabel(QStringLiteral("&Образец:"), this);
  findLabel->setBuddy(findField_);
  replaceLabel_ = new QLabel(QStringLiteral("&Заменить на:"), this);
  replaceLabel_->setBuddy(replaceField_);
  wholeWord_ = new QCheckBox(QStringLiteral("Только &слово целиком"), this);
  matchCase_ = new QCheckBox(QStringLiteral("С учетом &регистра"), this);
  auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
  up_ = new QRadioButton(QStringLiteral("&Вверх"), direction);
  down_ = new QRadioButton(QStringLiteral("В&низ"), direction);
  down_->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(up_);
  directionLayout->addWidget(down_);

  findButton_ = new QPushButton(QStringLiteral("Найти &далее"), this);
  // Enter in a text field presses the default button, so typing and Enter is enough to search.
  findButton_->setDefault(true);
  replaceButton_ = new QPushButton(QStringLiteral("&Заменить"), this);
  replaceAllButton_ = new QPushButton(QStringLiteral("Заменить в&се"), this);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);

  auto* fields = new QGridLayout;
  fields->addWidget(findLabel, 0, 0);
  fields->addWidget(findField_, 0, 1);
  fields->addWidget(replaceLabel_, 1, 0);
  fields->addWidget(replaceField_, 1, 1);
  fields->addWidget(wholeWord_, 2, 0, 1, 2);
  fields->addWidget(matchCase_, 3, 0, 1, 2);
  fields->addWidget(direction, 4, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findButton_);
  buttons->addWidget(replaceButton_);
  buttons->addWidget(replaceAllButton_);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(findButton_, &QPushButton::clicked, this, &FindDialog::Find);
  connect(replaceButton_, &QPushButton::clicked, this, &FindDialog::Replace);
  connect(replaceAllButton_, &QPushButton::clicked, this, &FindDialog::ReplaceAll);
  // Cancel hides the window and keeps its contents, so FindNext() can repeat the search while the
  // window is closed.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  connect(findField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    findButton_->setEnabled(!text.isEmpty());
    replaceButton_->setEnabled(!text.isEmpty());
    replaceAllButton_->setEnabled(!text.isEmpty());
  });
  // The fields start empty and textChanged has not fired yet, so the initial state is set by hand.
  findButton_->setEnabled(false);
  replaceButton_->setEnabled(false);
  replaceAllButton_->setEnabled(false);
}

SearchRequest FindDialog::request() const {
  // Replace shows no direction and searches down.
  const bool up = up_->isChecked() && !up_->parentWidget()->isHidden();
  return SearchRequest{findField_->text(), matchCase_->isChecked(), wholeWord_->isChecked(), up};
}

void FindDialog::ShowFind() { ShowMode(false); }
void FindDialog::ShowReplace() { ShowMode(true); }

// Both forms share one search field, so the text survives a switch between them. The direction box
// is hidden as a whole through the parent of up_, which is also what request() tests.
void FindDialog::ShowMode(bool replace) {
  setWindowTitle(replace ? QStringLiteral("Замена") : QStringLiteral("Найти"));
  replaceLabel_->setVisible(replace);
  replaceField_->setVisible(replace);
  replaceButton_->setVisible(replace);
  replaceAllButton_->setVisible(replace);
  up_->parentWidget()->setVisible(!replace);
  // QTextCursor::selectedText() puts a paragraph separator where a line ends. A selection over
  // several lines is therefore not taken as the text to find, and the previous text stays.
  if (editor_->textCursor().hasSelection() && !editor_->textCursor().selectedText().contains(QChar::ParagraphSeparator)) {
    findField_->setText(editor_->textCursor().selectedText());
  }
  show();
  raise();
  activateWindow();
  findField_->setFocus();
  findField_->selectAll();
}

bool FindDialog::FindNext() {
  if (findField_->text().isEmpty()) return false;
  if (editor_->FindText(request())) {
    MoveAsideFromMatch();
    return true;
  }
  emit notFound(findField_->text());
  return false;
}

// Tests the full width of the caret's line, not just the match, in screen coordinates, because the
// dialog is a window of its own. The caret is scrolled into view first, or its rectangle would
// describe a place not shown.
void FindDialog::MoveAsideFromMatch() {
  if (!isVisible()) return;
  editor_->ensureCursorVisible();
  const QRect caret = editor_->cursorRect();
  const QRect line(editor_->viewport()->mapToGlobal(QPoint(0, caret.top())),
                   QSize(editor_->viewport()->width(), caret.height()));
  const QRect frame = frameGeometry();
  if (!frame.intersects(line)) return;
  // Above the line when there is room on the screen, else below it.
  const QRect screen = this->screen()->availableGeometry();
  // With a frame 200 high and a line at 300, above is 100 and is used on a screen that starts at
  // 0. With the line at 120 to 135, above is -80, so the dialog goes to 136. qMin keeps its lower
  // edge on the screen. move() places the frame's corner, so frame sizes are the right ones here.
  const int above = line.top() - frame.height();
  const int top = above >= screen.top() ? above : qMin(line.bottom() + 1, screen.bottom() - frame.height());
  move(frame.left(), top);
}

void FindDialog::Find() { FindNext(); }

void FindDialog::Replace() {
  // A copy is changed, so the radio buttons keep the user's choice.
  SearchRequest forward = request();
  forward.backwards = false;
  if (!editor_->ReplaceText(forward, replaceField_->text())) emit notFound(findField_->text());
}

void FindDialog::ReplaceAll() {
  if (editor_->ReplaceAll(request(), replaceField_->text()) == 0) emit notFound(findField_->text());
}

}  // namespace t16
