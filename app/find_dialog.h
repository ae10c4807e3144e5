// The modeless Find and Replace dialog over the editor.
#pragma once

#include <QDialog>

#include "app/editor_view.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;

namespace t16 {

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  FindDialog(EditorView* editor, QWidget* parent = nullptr);

  // Find shows the search field only; Replace adds the replacement.
  void ShowFind();
  void ShowReplace();
  // F3: the last search again; false when there is none or nothing is found.
  bool FindNext();

  SearchRequest request() const;

 signals:
  void notFound(const QString& text);

 private:
  // The dialog never hides the match it has just selected.
  void MoveAsideFromMatch();
  void ShowMode(bool replace);
  void Find();
  void Replace();
  void ReplaceAll();

  EditorView* editor_;
  QLineEdit* findField_;
  QLineEdit* replaceField_;
  QLabel* replaceLabel_;
  QCheckBox* wholeWord_;
  QCheckBox* matchCase_;
  QRadioButton* up_;
  QRadioButton* down_;
  QPushButton* findButton_;
  QPushButton* replaceButton_;
  QPushButton* replaceAllButton_;
};

}  // namespace t16
