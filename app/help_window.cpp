/*
 * Shows the language reference as rendered Markdown, with a tree of its headings, a search field,
 * a language choice and a list of example files. ShowReference() loads a text and then has
 * BuildContents() rebuild the tree, whose items hold block numbers that are valid only for the
 * document just loaded. A click in the tree and ShowChapter() both end in ShowHeading(), which
 * turns the number back into a block and scrolls there. The index of the language box selects the
 * resource and also the title in kChapters, so the two orders must agree.
 */
#include "app/help_window.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

namespace t16 {

namespace {

constexpr int kContentsDepth = 3;  // the title, its sections and their parts
// The data role under which a contents item keeps the block number of its heading.
constexpr int kBlockRole = Qt::UserRole;

// The chapters other windows open by key, by their titles in each reference
// (in the order of kReferenceResources), without their numbers, which move.
const struct {
  const char* key;
  const char* titles[2];
} kChapters[] = {
    {"simulator", {"Симулятор", "The simulator"}},
};

// Drops one leading number: "7. The simulator" gives "The simulator", while "3.1. Parts" gives "1.
// Parts". Titles in kChapters are compared with the result, so they must match it exactly, case
// included.
QString WithoutNumber(const QString& heading) {
  static const QRegularExpression number(QStringLiteral("^\\d+\\.\\s*"));
  return QString(heading).remove(number);
}

// Depth first, the item before its children, so the first match in document order wins.
QTreeWidgetItem* FindHeading(QTreeWidgetItem* item, const QString& title) {
  if (WithoutNumber(item->text(0)) == title) return item;
  for (int i = 0; i < item->childCount(); ++i) {
    if (QTreeWidgetItem* found = FindHeading(item->child(i), title)) return found;
  }
  return nullptr;
}

}  // namespace

// Qt::Window keeps this a separate window even when it has a parent, which then only owns it.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(QStringLiteral("Справка: язык конфигурации Т16"));
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  contents_ = new QTreeWidget(this);
  contents_->setHeaderHidden(true);
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(QStringLiteral("Слово или имя из справки"));
  search_->setClearButtonEnabled(true);
  auto* searchLabel = new QLabel(QStringLiteral("&Найти:"), this);
  searchLabel->setBuddy(search_);
  language_ = new QComboBox(this);
  language_->setObjectName(QStringLiteral("languageBox"));
  language_->addItems({QStringLiteral("Русский"), QStringLiteral("English")});
  language_->setToolTip(QStringLiteral("Язык справки"));
  examples_ = new QComboBox(this);
  examples_->setObjectName(QStringLiteral("exampleBox"));
  examples_->setToolTip(QStringLiteral("Открыть пример в редакторе как новый документ"));
  examples_->addItem(QStringLiteral("Открыть пример..."));
  QDirIterator found(QString::fromLatin1(kExamplesResource), {QStringLiteral("*.t16")}, QDir::Files,
                     QDirIterator::Subdirectories);
  QStringList names;
  while (found.hasNext()) names << found.next().mid(QString::fromLatin1(kExamplesResource).size() + 1);
  // QDirIterator promises no order, so the names are sorted. They are relative to the examples
  // folder: ":/help/examples/a/b.t16" is listed as "a/b.t16", and the handler below puts the
  // prefix back.
  names.sort();
  for (const QString& name : names) examples_->addItem(name);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(contents_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 640});
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(searchLabel);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(examples_);
  searchRow->addWidget(language_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  layout->addWidget(splitter, 1);

  // Called directly, since the box already stands at 0 and would report no change.
  ShowReference(0);
  connect(language_, &QComboBox::currentIndexChanged, this, &HelpWindow::ShowReference);
  // activated comes only from the user's choice, so setting the index back to 0 does not call this
  // again. Index 0 is the prompt, not a file. The name must be read before the reset, which makes
  // the prompt current again.
  connect(examples_, &QComboBox::activated, this, [this](int index) {
    if (index <= 0) return;
    QFile example(QString::fromLatin1(kExamplesResource) + u'/' + examples_->itemText(index));
    examples_->setCurrentIndex(0);
    if (example.open(QIODevice::ReadOnly)) emit exampleChosen(QFileInfo(example.fileName()).fileName(), example.readAll());
  });
  connect(contents_, &QTreeWidget::itemActivated, this, &HelpWindow::ShowHeading);
  connect(contents_, &QTreeWidget::itemClicked, this, &HelpWindow::ShowHeading);
  // A plain QWidget, unlike QDialog, does not close on Escape by itself.
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  connect(search_, &QLineEdit::returnPressed, this, [this] { FindInReference(search_->text()); });
  resize(960, 680);
}

void HelpWindow::ShowReference(int language) {
  // Also turns away -1, which a combo box reports when it has no current item.
  if (language < 0 || language >= int(std::size(kReferenceResources))) return;
  if (language_->currentIndex() != language) language_->setCurrentIndex(language);  // comes back here
  QFile reference(QString::fromLatin1(kReferenceResources[language]));
  if (reference.open(QIODevice::ReadOnly)) {
    browser_->setMarkdown(QString::fromUtf8(reference.readAll()));
  } else {
    browser_->setPlainText(QStringLiteral("Справочник по языку не входит в эту сборку программы."));
  }
  BuildContents();
}

void HelpWindow::BuildContents() {
  contents_->clear();
  // The latest item at each heading level, indexed by level; slot 0 is unused.
  QTreeWidgetItem* parents[kContentsDepth + 1] = {};
  for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level < 1 || level > kContentsDepth) continue;
    QTreeWidgetItem* parent = nullptr;
    // Takes the nearest filled level above, so a level 3 heading straight after a level 1 heading
    // becomes its child. With nothing above, the item goes to the top of the tree.
    for (int up = level - 1; up >= 1 && !parent; --up) parent = parents[up];
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
    item->setText(0, block.text());
    item->setData(0, kBlockRole, block.blockNumber());
    parents[level] = item;
    // Forgets deeper items of the section before. For levels 1, 2, 1, 3 the last heading must go
    // under the second level 1 heading; without this it would land under the old level 2 one.
    for (int deeper = level + 1; deeper <= kContentsDepth; ++deeper) parents[deeper] = nullptr;
  }
  contents_->expandToDepth(0);
}

void HelpWindow::ShowHeading(QTreeWidgetItem* item) {
  const QTextBlock block = browser_->document()->findBlockByNumber(item->data(0, kBlockRole).toInt());
  if (!block.isValid()) return;
  // Moves the caret too, so the next FindInReference() starts from this heading.
  browser_->setTextCursor(QTextCursor(block));
  // The heading at the top of the view, not merely somewhere in it.
  const QRectF rect = browser_->document()->documentLayout()->blockBoundingRect(block);
  browser_->verticalScrollBar()->setValue(static_cast<int>(rect.top()));
}

bool HelpWindow::ShowChapter(const QString& key) {
  const int language = language_->currentIndex();
  for (const auto& chapter : kChapters) {
    if (key != QLatin1String(chapter.key)) continue;
    const QString title = QString::fromUtf8(chapter.titles[language]);
    for (int i = 0; i < contents_->topLevelItemCount(); ++i) {
      if (QTreeWidgetItem* heading = FindHeading(contents_->topLevelItem(i), title)) {
        // Selecting the item in code sends neither itemClicked nor itemActivated, so ShowHeading()
        // is called explicitly.
        contents_->setCurrentItem(heading);
        ShowHeading(heading);
        return true;
      }
    }
  }
  return false;
}

// Only direct children are searched, so a help window belonging to a nested window is not taken
// for the owner's. An unknown chapter key still brings the window up, at the place where it stood.
HelpWindow* ShowHelpOver(QWidget* owner, const QString& chapter) {
  auto* help = owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!help) help = new HelpWindow(owner);
  help->show();
  help->raise();
  help->activateWindow();
  help->ShowChapter(chapter);
  return help;
}

// A match is left selected and the next search goes on after it, so repeated Enter steps through
// the matches. The second try from the start provides the wrap.
bool HelpWindow::FindInReference(const QString& text) {
  if (text.isEmpty()) return false;
  if (browser_->find(text)) return true;
  browser_->moveCursor(QTextCursor::Start);
  return browser_->find(text);
}

}  // namespace t16
