/*
 * Lets the user edit two fonts and three switches and hands the result back as one AppSettings
 * value. The constructor fills the widgets from the settings it is given. From then on the fonts
 * live in the two LogFont members, for their fields show only a description, while the switches
 * live in the check boxes alone. ChangeFont keeps a font and its field in step, and settings()
 * gathers members and boxes. Nothing is stored here, so a caller that ignores a cancelled dialog
 * drops its changes.
 */
#include "app/options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"

namespace t16 {

namespace {

// Read-only because the text is made from the font and never parsed back: typing here could not
// change the font.
QLineEdit* DescriptionField(const LogFont& font, const char* name, QWidget* parent) {
  auto* field = new QLineEdit(FontDescription(font), parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setReadOnly(true);
  field->setMinimumWidth(220);
  return field;
}

QPushButton* ChangeButton(const char* name, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("Изменить ..."), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Buttons in a QDialog are auto-default, and one with the focus would take Enter. Switched off,
  // Enter goes to the dialog's default button although the focus starts on a button made here.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The settings are only read during construction, but dialogs is kept by reference for the font
// chooser and must outlive this dialog.
OptionsDialog::OptionsDialog(const AppSettings& settings, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), editorFont_(settings.editorFont), messageFont_(settings.messageFont) {
  setObjectName(QStringLiteral("optionsDialog"));
  setWindowTitle(QStringLiteral("Параметры"));

  editorField_ = DescriptionField(editorFont_, "editorFontField", this);
  messageField_ = DescriptionField(messageFont_, "messageFontField", this);
  editorButton_ = ChangeButton("editorFontButton", this);
  messageButton_ = ChangeButton("messageFontButton", this);
  openLastSaved_ = new QCheckBox(QStringLiteral("Открывать при загрузке последний сохраненный файл"), this);
  openLastSaved_->setObjectName(QStringLiteral("openLastSavedBox"));
  openLastSaved_->setChecked(settings.openLastSaved);
  verifyWrite_ = new QCheckBox(QStringLiteral("Проверять запись чтением"), this);
  verifyWrite_->setObjectName(QStringLiteral("verifyWriteBox"));
  verifyWrite_->setChecked(settings.verifyWrite);
  liveCheck_ = new QCheckBox(QStringLiteral("Проверять текст при вводе"), this);
  liveCheck_->setObjectName(QStringLiteral("liveCheckBox"));
  liveCheck_->setChecked(settings.liveCheck);

  auto* editorLabel = new QLabel(QStringLiteral("Шрифт редактора:"), this);
  // With no ampersand in the label the buddy gives no shortcut key, but Qt's accessibility takes
  // the field's name from it.
  editorLabel->setBuddy(editorField_);
  auto* messageLabel = new QLabel(QStringLiteral("Шрифт сообщений:"), this);
  messageLabel->setBuddy(messageField_);

  // The title bar's "?" button: a label shares the explanation of its field.
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  const QString editorHelp = QStringLiteral("Шрифт, которым редактор показывает исходный текст программы.");
  const QString messageHelp = QStringLiteral("Шрифт окна сообщений компилятора.");
  editorLabel->setWhatsThis(editorHelp);
  editorField_->setWhatsThis(editorHelp);
  messageLabel->setWhatsThis(messageHelp);
  messageField_->setWhatsThis(messageHelp);
  editorButton_->setWhatsThis(QStringLiteral("Выбрать шрифт редактора."));
  messageButton_->setWhatsThis(QStringLiteral("Выбрать шрифт окна сообщений."));
  openLastSaved_->setWhatsThis(
      QStringLiteral("При запуске открывать последний сохраненный файл вместо нового пустого документа."));
  verifyWrite_->setWhatsThis(
      QStringLiteral("После записи прочитать конфигурацию из прибора и сравнить с записанной. "
                     "Запись длится вдвое дольше."));
  liveCheck_->setWhatsThis(
      QStringLiteral("Через мгновение после ввода проверять текст программы и подчеркивать ошибки, "
                     "не дожидаясь компиляции."));

  auto* grid = new QGridLayout;
  // The label spans both columns; its field and button share the row below.
  grid->addWidget(editorLabel, 0, 0, 1, 2);
  grid->addWidget(editorField_, 1, 0);
  grid->addWidget(editorButton_, 1, 1);
  grid->addWidget(messageLabel, 2, 0, 1, 2);
  grid->addWidget(messageField_, 3, 0);
  grid->addWidget(messageButton_, 3, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Set by hand, so the caption is Russian whether or not a translation of Qt's own texts is
  // loaded.
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  // The button box only emits signals; these two connections close the dialog and set the result
  // its caller tests.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addWidget(openLastSaved_);
  layout->addWidget(verifyWrite_);
  layout->addWidget(liveCheck_);
  layout->addWidget(buttons);

  // Each button is tied to one font member and the field that shows it; a mixed pair would show
  // one font and change the other.
  connect(editorButton_, &QPushButton::clicked, this, [this] { ChangeFont(editorFont_, editorField_); });
  connect(messageButton_, &QPushButton::clicked, this, [this] { ChangeFont(messageFont_, messageField_); });
  // The read-only fields only show the fonts: the keyboard starts on the
  // button that changes the first one.
  editorButton_->setFocus();
}

// The values go in by position. The last three are all bool, so exchanging two of them would still
// compile and swap the switches.
AppSettings OptionsDialog::settings() const {
  return AppSettings{editorFont_, messageFont_, openLastSaved_->isChecked(), verifyWrite_->isChecked(),
                     liveCheck_->isChecked()};
}

// font refers to one of the two members, so a choice changes the dialog's copy at once; a
// cancelled chooser leaves both font and field untouched.
void OptionsDialog::ChangeFont(LogFont& font, QLineEdit* field) {
  const std::optional<QFont> chosen = dialogs_.ChooseFont(this, ToQFont(font));
  if (!chosen) return;
  // Assigned before the field is refreshed, because the description is made from the new value.
  font = FromQFont(*chosen, font);
  field->setText(FontDescription(font));
}

}  // namespace t16
