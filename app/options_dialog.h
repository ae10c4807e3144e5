// The Options dialog: the two fonts, the open-last-saved switch and the
// check of a write by reading. It edits
// copies; the caller takes settings() only when the dialog is accepted.
#pragma once

#include <QDialog>

#include "app/app_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace t16 {

class Dialogs;

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  OptionsDialog(const AppSettings& settings, Dialogs& dialogs, QWidget* parent = nullptr);

  AppSettings settings() const;

  QLineEdit* editorFontField() const { return editorField_; }
  QLineEdit* messageFontField() const { return messageField_; }
  QPushButton* editorFontButton() const { return editorButton_; }
  QPushButton* messageFontButton() const { return messageButton_; }
  QCheckBox* openLastSavedBox() const { return openLastSaved_; }
  QCheckBox* verifyWriteBox() const { return verifyWrite_; }
  QCheckBox* liveCheckBox() const { return liveCheck_; }

 private:
  void ChangeFont(LogFont& font, QLineEdit* field);

  Dialogs& dialogs_;
  LogFont editorFont_;
  LogFont messageFont_;
  QLineEdit* editorField_;
  QLineEdit* messageField_;
  QPushButton* editorButton_;
  QPushButton* messageButton_;
  QCheckBox* openLastSaved_;
  QCheckBox* verifyWrite_;
  QCheckBox* liveCheck_;
};

}  // namespace t16
