// The dialog seam for the window benchmarks: nothing asks the user during a
// timed run, and a question would be a fault there.
#pragma once

#include "dialogs/dialogs.h"

namespace t16 {

class NoDialogs : public Dialogs {
 public:
  BoxAnswer Message(QWidget*, const QString&, const QString&, BoxIcon, BoxButtons) override { return BoxAnswer::Ok; }
  QString OpenFileName(QWidget*, const FileDialogRequest&) override { return {}; }
  QString SaveFileName(QWidget*, const FileDialogRequest&) override { return {}; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
  std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
};

}  // namespace t16
