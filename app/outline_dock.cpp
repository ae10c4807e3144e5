/*
 * Shows the outline of a check as a two-level tree and reports a chosen row as a file and line.
 * Show rebuilds the whole tree and copies each target into its row, so Activate needs no analysis
 * and the dock holds none after Show returns.
 */
#include "app/outline_dock.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include "image/cp1251.h"
#include "knowledge/analysis.h"
#include "knowledge/queries.h"

namespace t16 {

namespace {

// Both values are stored on column 0, whichever column the user clicks.
enum Role { kFileRole = Qt::UserRole, kLineRole };

// The item returned has no owner yet: the caller must add it to a parent item or to the tree. The
// name is converted because it is held in cp1251, while fromStdString reads UTF-8.
QTreeWidgetItem* ItemOf(const knowledge::Analysis& analysis, const knowledge::Declaration& declaration) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, QString::fromStdString(Cp1251ToUtf8(declaration.name)));
  item->setText(1, QString::fromStdString(knowledge::KindNoun(declaration)));
  item->setText(2, QString::number(declaration.at.line));
  item->setData(0, kFileRole, QString::fromStdString(analysis.files[declaration.at.file]));
  item->setData(0, kLineRole, declaration.at.line);
  return item;
}

}  // namespace

OutlineDock::OutlineDock(QWidget* parent) : QDockWidget(QStringLiteral("Структура программы"), parent) {
  // QMainWindow's saveState and restoreState recognise a dock by this name.
  setObjectName(QStringLiteral("outlineDock"));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("outlineTree"));
  tree_->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Вид"), QStringLiteral("Строка")});
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->setRootIsDecorated(true);
  setWidget(tree_);
  connect(tree_, &QTreeWidget::itemClicked, this, &OutlineDock::Activate);
  // Covers the keyboard, which itemClicked does not report.
  connect(tree_, &QTreeWidget::itemActivated, this, &OutlineDock::Activate);
}

void OutlineDock::Show(const std::shared_ptr<const knowledge::Analysis>& analysis) {
  if (!analysis) return;
  // Deletes the old items, so a row pointer taken before this call is invalid after it.
  tree_->clear();
  // The kinds in the window's own words, not the program's keywords: the same
  // column for an English and a Russian program, in one case throughout.
  for (const knowledge::OutlineItem& entry : knowledge::Outline(*analysis)) {
    QTreeWidgetItem* item = ItemOf(*analysis, *entry.declaration);
    for (const knowledge::Declaration* child : entry.children) item->addChild(ItemOf(*analysis, *child));
    tree_->addTopLevelItem(item);
  }
  // Expanded before the width is computed, so that the child rows count in the column widths.
  tree_->expandAll();
  // Every column whole: the dock grows to the tree's widest rows.
  tree_->setMinimumWidth(tree_->header()->length() + 2 * tree_->frameWidth() +
                         tree_->verticalScrollBar()->sizeHint().width());
}

void OutlineDock::Activate(QTreeWidgetItem* item) {
  emit lineActivated(item->data(0, kFileRole).toString(), item->data(0, kLineRole).toInt());
}

}  // namespace t16
