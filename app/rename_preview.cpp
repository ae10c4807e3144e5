/*
 * Builds the whole dialog in one constructor from lines already formatted by the caller; the
 * buttons do no more than set the dialog's result.
 */
#include "app/rename_preview.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace t16 {

RenamePreview::RenamePreview(const QString& oldName, const QString& newName, const QStringList& changes,
                             QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("renamePreview"));
  setWindowTitle(QStringLiteral("Переименование"));
  // Both names go in with one call, so the second is not searched for inside the first; the count
  // then fills %3.
  auto* heading = new QLabel(QStringLiteral("«%1» станет «%2» в %3 местах:").arg(oldName, newName).arg(changes.size()), this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("renameChanges"));
  list_->addItems(changes);
  // Measured after the rows are added: a 400-pixel hint with a 1-pixel frame gives 426.
  list_->setMinimumWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 24);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Only the captions change; the roles stay, so accepted and rejected still fire.
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Переименовать"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(list_);
  layout->addWidget(buttons);
}

}  // namespace t16
