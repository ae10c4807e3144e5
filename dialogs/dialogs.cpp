/*
 * Answers the application's questions with modal Qt dialogs, each built on the stack, run with
 * exec and gone on return. Message translates the application's enums into Qt's, runs the box and
 * translates the pressed button back. Both file questions go through RunFileDialog and differ only
 * in the accept mode. Cancelling a file, text or font dialog comes back as an empty string or
 * nullopt.
 */
#include "dialogs/dialogs.h"

#include <QInputDialog>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QMessageBox>

namespace t16 {

namespace {

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Stop: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case BoxButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

BoxAnswer FromQtButton(int button) {
  switch (button) {
    case QMessageBox::Ok: return BoxAnswer::Ok;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    // Cancel and any other result land here, so an unexpected code is not taken for consent.
    default: return BoxAnswer::Cancel;
  }
}

QString InitialPath(const FileDialogRequest& request) {
  if (request.directory.isEmpty()) return request.fileName;
  // With directory /work and name a.t16 this gives /work/a.t16; an absolute name is returned
  // unchanged.
  return QDir(request.directory).filePath(request.fileName);
}

QString RunFileDialog(QWidget* owner, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner, request.caption);
  dialog.setAcceptMode(mode);
  // Saving must accept a name that does not exist yet; opening must not.
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(request.filter);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
  if (!request.fileName.isEmpty()) dialog.selectFile(InitialPath(request));
  // Callers recognise a cancel by the empty string, and constFirst below needs a non-empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

// Qt's own font dialog always offers underline and strike-out; the settings
// have no place for them, so that group is taken out of the dialog.
void HideEffects(QFontDialog& dialog) {
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
    // A box without a parent, or whose parent is not a group, casts to null and is skipped.
    if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget())) group->hide();
  }
}

// The font database names a family before it has looked for its fonts, and
// a family may have none: Windows' "MS Shell Dlg" under Wine, the dialogs'
// own font there. Looking each family up once leaves such a family out of
// the list the font dialog shows.
void LookUpEveryFamily() {
  for (const QString& family : QFontDatabase::families()) QFontDatabase::styles(family);
}

}  // namespace

BoxAnswer SystemDialogs::Message(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                                 BoxButtons buttons) {
  QMessageBox box(ToQtIcon(icon), caption, text, ToQtButtons(buttons), owner);
  return FromQtButton(box.exec());
}

QString SystemDialogs::OpenFileName(QWidget* owner, const FileDialogRequest& request) {
  return RunFileDialog(owner, request, QFileDialog::AcceptOpen);
}

QString SystemDialogs::SaveFileName(QWidget* owner, const FileDialogRequest& request) {
  return RunFileDialog(owner, request, QFileDialog::AcceptSave);
}

std::optional<QString> SystemDialogs::AskText(QWidget* owner, const QString& caption, const QString& label,
                                              const QString& initial) {
  QInputDialog dialog(owner);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(label);
  dialog.setTextValue(initial);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Отмена"));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // May hold an empty string: OK on an empty line is not a cancel.
  return dialog.textValue();
}

std::optional<QFont> SystemDialogs::ChooseFont(QWidget* owner, const QFont& initial) {
  // Has to run before the dialog is built, since the dialog fills its family list from the
  // database.
  LookUpEveryFamily();
  QFontDialog dialog(initial, owner);
  // HideEffects searches Qt child widgets, which a native dialog would not have, so the group
  // would stay visible.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  HideEffects(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFont();
}

QString SaveFailedText(const QString& path, const QString& reason) {
  // Both values go in with one arg call, so a %2 inside the path stays as it is; chained calls
  // would replace it with the reason.
  return QStringLiteral("Не удалось сохранить файл %1.\n%2").arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace t16
