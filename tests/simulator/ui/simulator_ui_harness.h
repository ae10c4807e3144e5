// What the simulator window tests share: an example compiled into a model of
// its own, the dialog seam answered by the test, and modal windows handed to
// the test's own hands one after the other.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "tests/app/app_test_support.h"
#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"
#include "simulator/sim_loader.h"
#include "simulator/ui/simulator_session.h"
#include "simulator/ui/system_config_dialog.h"

namespace t16::test {

class SimulatorHarness {
 public:
  using ModalHand = std::function<int(QDialog&)>;

  SimulatorHarness()
      : state_(std::make_unique<CompilerState>()), model_(std::make_unique<sim::SimModel>()), session(*model_, dialogs) {
    session.runModal = [this](QDialog& dialog) {
      modalTitles.push_back(dialog.windowTitle());
      dialog.setResult(0);  // as exec() starts: a dialog used before keeps its last result
      if (hands.empty()) return int(QDialog::Rejected);
      const ModalHand hand = hands.front();
      hands.pop_front();
      return hand(dialog);
    };
    session.workingDirectory = dir_.path();
  }

  sim::SimModel& model() { return *model_; }
  QString dir() const { return dir_.path(); }

  // Compiles a copy of the example (the compiler writes its work files
  // beside the source); returns the driver's status code.
  int Compile(const char* example, const QByteArray& replace = {}, const QByteArray& with = {}) {
    const QString path = dir_.filePath(QString::fromLatin1(example));
    QByteArray source = ReadBytes(QStringLiteral(T16_EXAMPLES_DIR "/") + QString::fromLatin1(example));
    if (!replace.isEmpty()) source.replace(replace, with);
    WriteBytes(path, source);
    return sim::CompileAndLoad(*model_, *state_, path.toStdString(), true);
  }

  // Registers `function` on `ray` in the system configuration dialog, the way
  // a user does, answering the question with `answer` when it comes.
  static void Register(simui::SystemConfigDialog& dialog, int ray, int function) {
    dialog.findChild<QComboBox*>(QStringLiteral("rayCombo"))->setCurrentIndex(ray);
    dialog.findChild<QComboBox*>(QStringLiteral("functionCombo"))->setCurrentIndex(function);
    dialog.findChild<QPushButton*>(QStringLiteral("registerButton"))->click();
  }

  static QTreeWidgetItem* Row(QWidget& window, const char* list, int row) {
    return window.findChild<QTreeWidget*>(QString::fromLatin1(list))->topLevelItem(row);
  }
  // A list's model row by row, whether the list is a QTreeWidget or a view over a model.
  static QModelIndex Index(QWidget& window, const char* list, int row, int column = 0) {
    const QAbstractItemModel* model = window.findChild<QTreeView*>(QString::fromLatin1(list))->model();
    return model->index(row, column);
  }
  static QStringList Texts(QWidget& window, const char* list, int column = 0) {
    QStringList texts;
    const QAbstractItemModel* model = window.findChild<QTreeView*>(QString::fromLatin1(list))->model();
    for (int i = 0; i < model->rowCount(); ++i) texts << model->index(i, column).data().toString();
    return texts;
  }
  static QString Field(QWidget& window, const char* name) {
    return window.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
  }
  static void Type(QWidget& window, const char* name, const QString& text) {
    window.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
  }
  static void Click(QWidget& window, const char* name) {
    window.findChild<QPushButton*>(QString::fromLatin1(name))->click();
  }

  ScriptedDialogs dialogs;
  std::deque<ModalHand> hands;
  QStringList modalTitles;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<CompilerState> state_;
  std::unique_ptr<sim::SimModel> model_;

 public:
  simui::SimulatorSession session;
};

}  // namespace t16::test
