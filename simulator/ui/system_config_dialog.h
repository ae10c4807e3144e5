// "Конфигурирование системы": which ray runs which function, what each
// parameter is bound to, the two run times, and the file that keeps them.
// The dialog shows and edits the model; the rules are the core's.
#pragma once

#include <array>
#include <memory>

#include <QDialog>

#include "simulator/ui/simulator_session.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace t16::simui {

class BindingDialog;

class SystemConfigDialog : public QDialog {
  Q_OBJECT

 public:
  SystemConfigDialog(SimulatorSession& session, std::uint32_t cycleTime, std::uint32_t displayPeriod,
                     QWidget* parent = nullptr);
  ~SystemConfigDialog() override;

  // What the simulator takes back when the dialog has closed.
  std::uint32_t cycleTime() const { return cycleTime_; }
  std::uint32_t displayPeriod() const { return displayPeriod_; }
  bool changed() const { return changed_; }
  bool registered() const;

  void RegisterCommand();
  void DeleteCommand();
  void CopyCommand();
  void SaveCommand();
  void LoadCommand();
  void ShowRayParameters(int ray);
  void EditParameter(QTreeWidgetItem* item);

  // "выход" checks both times; Escape closes keeping the times last read.
  void accept() override;
  void reject() override;

 private:
  void FillRegisteredList();
  void AddRegisteredRow(int ray);
  void SortRegisteredList();
  void MarkChanged();
  // Two rays' parameters on one device would both see it: says which, for
  // the devices that `ray` uses (-1: all). After a binding and at "выход".
  void WarnAboutSharedDevices(int ray);
  void ShowInfo(const QString& text);
  // Reads both times; false when a field holds no number.
  bool ReadTimes();
  // Brings both times into range with a message for each; false when one was out.
  bool CheckTimes();
  BindingDialog& BindingDialogFor(std::uint8_t paramType);
  int SelectedRay() const;

  SimulatorSession& session_;
  sim::SimModel& model_;
  // As last read from the fields (and checked), or loaded from a file.
  std::uint32_t cycleTime_;
  std::uint32_t displayPeriod_;
  const std::uint32_t openedCycleTime_;
  const std::uint32_t openedDisplayPeriod_;
  bool changed_ = false;

  QLineEdit* cycleField_ = nullptr;
  QLineEdit* displayField_ = nullptr;
  QLineEdit* infoLine_ = nullptr;
  QComboBox* rayCombo_ = nullptr;
  QComboBox* functionCombo_ = nullptr;
  QTreeWidget* registeredList_ = nullptr;
  QTreeWidget* parameterList_ = nullptr;
  // Keep their fields between uses within one opening; by parameter type 1 to 5.
  std::array<std::unique_ptr<BindingDialog>, 6> bindingDialogs_;
};

// Asks for a file name and saves the model's configuration there; the
// failure is said in a message box. The saved file becomes the session's
// configuration file. Returns the path, empty when nothing was saved.
QString SaveConfigurationAs(SimulatorSession& session, QWidget* owner);
// Loads a configuration file into the model, saying a failure and an
// incomplete load in message boxes; false when nothing was loaded.
bool LoadConfigurationFile(SimulatorSession& session, QWidget* owner, const QString& path);

// "Копировать луч...": the ray to copy to.
class CopyRayDialog : public QDialog {
  Q_OBJECT

 public:
  CopyRayDialog(int source, Dialogs& dialogs, QWidget* parent = nullptr);
  int target() const { return target_; }
  QLineEdit* targetField() const { return targetField_; }
  void accept() override;

 private:
  Dialogs& dialogs_;
  QLineEdit* targetField_ = nullptr;
  int target_ = 0;
};

}  // namespace t16::simui
