// For testing a build: `t16-configurator --drive SCRIPT` runs the real
// program through a script of steps instead of a person, answers its boxes
// and file dialogs, and writes what it saw into a report. The smoke test of
// the Windows program drives it so under Wine.
//
// A step a line, its first word the verb:
//   report PATH        where the report goes (rewritten after every step)
//   open PATH          opens PATH as the document
//   save-as PATH       the answer of the next file dialog
//   trigger ACTION     triggers the main window's action of that object name
//   wait CLASS         until a window of that class is shown
//   wait-closed CLASS  until no window of that class is shown
//   port NAME          in the port dialog: reports the listed ports, chooses NAME
//   close CLASS        closes the window of that class
//   messages           reports the message pane's lines
//   shot PATH          saves a picture of the screen (PNG)
//   say TEXT           reports TEXT, for the one who watches the report
//   wait-file PATH     until PATH exists, for that one to give the go
//   speed-up N         for tests only: the later transfers' waits and read
//                      time-outs cut N times, for a t16-panel with --speed-up N
//   quit               reports "quit" and ends the program
// Message boxes are answered with OK or Yes and reported as "box: TEXT".
#pragma once

#include <QStringList>

#include "dialogs/dialogs.h"

namespace t16 {

class MainWindow;

class DrivenDialogs : public Dialogs {
 public:
  BoxAnswer Message(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                    BoxButtons buttons) override;
  QString OpenFileName(QWidget* owner, const FileDialogRequest& request) override;
  QString SaveFileName(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) override;
  std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }

  QStringList report;
  QStringList fileAnswers;
};

// Reads SCRIPT and starts its steps once the event loop runs; false, with
// the reason on standard error, when the script cannot be read.
bool StartDrivenRun(MainWindow& window, DrivenDialogs& dialogs, const QString& script);

}  // namespace t16
