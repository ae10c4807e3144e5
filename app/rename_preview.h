// The changes a rename would make, listed before any is made: each line of
// every file it touches, with the file and line number, as it is and as it
// would be. It only shows them; OK is "Переименовать".
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace t16 {

class RenamePreview : public QDialog {
  Q_OBJECT

 public:
  // changes: one line each, "FILE(N): before → after".
  RenamePreview(const QString& oldName, const QString& newName, const QStringList& changes, QWidget* parent = nullptr);
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace t16
