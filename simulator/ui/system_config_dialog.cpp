/*
 * Builds the dialog in which rays are bound to functions and their parameters to devices, and
 * carries its commands to the sim core. Commands work directly on the session's model, so closing
 * with Escape leaves registrations, copies and bindings in place. The two run times are different:
 * they live in the dialog until the caller reads them, and they pass through the fields and a
 * range check before a save or a normal exit. After a change the ray list is rebuilt from the
 * model, the parameter list is cleared or refilled, and the session's description of the
 * configuration is replaced.
 */
#include "simulator/ui/system_config_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "simulator/ui/binding_dialogs.h"
#include "image/cp1251.h"
#include "simulator/ui/dialog_parts.h"
#include "simulator/parameter_display.h"
#include "simulator/ui/state_icon.h"
#include "simulator/system_config.h"

namespace t16::simui {
namespace {

const QString kNewConfiguration = QStringLiteral("новая конфигурация (рекомендуется сохранить)");
// A configuration has an extension of its own, so that the save dialog does
// not offer the program's files; older configurations were saved as *.t16.
const QString kConfigurationSuffix = QStringLiteral("t16cfg");
const QString kSaveFilter = QStringLiteral("Конфигурация системы (*.t16cfg);;Все файлы (*.*)");
const QString kLoadFilter = QStringLiteral("Конфигурация системы (*.t16cfg *.t16);;Все файлы (*.*)");
// Both lists keep the ray number under this role in column 0, so a row leads back to the model
// without its text being parsed.
constexpr int kRayRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;  // function or parameter number

// Titles and widths are matched by position. The last column stretches to the edge whatever width
// it is given, so its number matters little.
QTreeWidget* MakeList(const char* name, const QStringList& columns, const QList<int>& widths, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
  list->header()->setStretchLastSection(true);
  return list;
}

// A time field in its group box, with the unit after it.
QGroupBox* TimeBox(const char* title, QLineEdit* field, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(title), parent);
  auto* row = new QHBoxLayout(box);
  row->addWidget(field, 1);
  row->addWidget(new QLabel(QStringLiteral(",мс"), box));
  return box;
}

}  // namespace

// The model is held by reference and edited in place. The times are copied twice: the working pair
// changes with reads and loads, while the opened pair stays constant as the fallback that reject
// needs.
SystemConfigDialog::SystemConfigDialog(SimulatorSession& session, std::uint32_t cycleTime,
                                       std::uint32_t displayPeriod, QWidget* parent)
    : QDialog(parent),
      session_(session),
      model_(session.model),
      cycleTime_(cycleTime),
      displayPeriod_(displayPeriod),
      openedCycleTime_(cycleTime),
      openedDisplayPeriod_(displayPeriod) {
  setObjectName(QStringLiteral("systemConfigDialog"));
  setWindowTitle(QStringLiteral("Конфигурирование системы"));

  cycleField_ = MakeNumberField(this, "cycleTimeField");
  displayField_ = MakeNumberField(this, "displayPeriodField");
  QPushButton* load = MakeButton(QStringLiteral("Загрузить конфиг."), "loadButton", this);
  QPushButton* save = MakeButton(QStringLiteral("Сохранить конфиг."), "saveButton", this);
  auto* top = new QHBoxLayout;
  top->addWidget(TimeBox("Время цикла опроса", cycleField_, this), 1);
  top->addWidget(TimeBox("Время отображения", displayField_, this), 1);
  auto* fileButtons = new QVBoxLayout;
  fileButtons->addWidget(load);
  fileButtons->addWidget(save);
  top->addLayout(fileButtons);

  infoLine_ = new QLineEdit(this);
  infoLine_->setObjectName(QStringLiteral("infoLine"));
  infoLine_->setReadOnly(true);
  infoLine_->setAlignment(Qt::AlignRight);

  auto* binding = new QGroupBox(QStringLiteral("Привязка:"), this);
  rayCombo_ = new QComboBox(binding);
  rayCombo_->setObjectName(QStringLiteral("rayCombo"));
  // Rays are added from 0 upwards without gaps, so the combo index is the ray number;
  // RegisterCommand relies on this.
  for (int ray = 0; ray < static_cast<int>(panel::kRayCount); ++ray) rayCombo_->addItem(QString::number(ray));
  functionCombo_ = new QComboBox(binding);
  functionCombo_->setObjectName(QStringLiteral("functionCombo"));
  // Templates are taken up to the first empty name, so a named template after a gap would not be
  // offered. The template number travels as item data, which RegisterCommand passes on as the
  // function number.
  for (std::size_t k = 0; k < sim::kFunctionCount && !model_.templates[k].name.empty(); ++k) {
    functionCombo_->addItem(FromProgram(model_.templates[k].name.view()), static_cast<int>(k));
  }
  functionCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  QPushButton* registerButton = MakeButton(QStringLiteral("регистрация"), "registerButton", binding);
  auto* bindingRow = new QHBoxLayout(binding);
  auto* rayLabel = new QLabel(QStringLiteral("Луч №:"), binding);
  rayLabel->setBuddy(rayCombo_);
  auto* functionLabel = new QLabel(QStringLiteral("Функция:"), binding);
  functionLabel->setBuddy(functionCombo_);
  bindingRow->addWidget(rayLabel);
  bindingRow->addWidget(rayCombo_);
  bindingRow->addSpacing(12);
  bindingRow->addWidget(functionLabel);
  bindingRow->addWidget(functionCombo_, 1);
  bindingRow->addWidget(registerButton);

  registeredList_ = MakeList("registeredList", {QStringLiteral("Луч №"), QStringLiteral("Имя функции")}, {60, 150}, this);
  parameterList_ =
      MakeList("parameterList", {QStringLiteral("Имя:"), QStringLiteral("Сконфигурировано:")}, {100, 180}, this);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(QStringLiteral("Зарегистрировано:"), this), 0, 0);
  lists->addWidget(new QLabel(QStringLiteral("Параметры функции луча:"), this), 0, 1);
  lists->addWidget(registeredList_, 1, 0);
  lists->addWidget(parameterList_, 1, 1);
  lists->setColumnStretch(0, 2);
  lists->setColumnStretch(1, 3);

  QPushButton* remove = MakeButton(QStringLiteral("удалить луч"), "deleteButton", this);
  QPushButton* copy = MakeButton(QStringLiteral("копировать луч"), "copyButton", this);
  auto* exit = new QPushButton(QStringLiteral("выход"), this);
  exit->setObjectName(QStringLiteral("exitButton"));
  // As the default button, it makes Enter run accept and with it the check of both times.
  exit->setDefault(true);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(remove);
  bottom->addWidget(copy);
  bottom->addStretch(1);
  bottom->addWidget(exit);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(infoLine_);
  layout->addWidget(binding);
  layout->addLayout(lists, 1);
  layout->addLayout(bottom);

  connect(load, &QPushButton::clicked, this, &SystemConfigDialog::LoadCommand);
  connect(save, &QPushButton::clicked, this, &SystemConfigDialog::SaveCommand);
  connect(registerButton, &QPushButton::clicked, this, &SystemConfigDialog::RegisterCommand);
  connect(remove, &QPushButton::clicked, this, &SystemConfigDialog::DeleteCommand);
  connect(copy, &QPushButton::clicked, this, &SystemConfigDialog::CopyCommand);
  connect(exit, &QPushButton::clicked, this, &SystemConfigDialog::accept);
  // A click is handled besides the change of current row because the commands clear the parameter
  // list: clicking a row that is already current changes nothing in the selection, yet must fill
  // that list again.
  connect(registeredList_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ShowRayParameters(item->data(0, kRayRole).toInt()); });
  // Covers moving through the rows with the keyboard. The item is null when no row is current, for
  // instance once the list has been emptied.
  connect(registeredList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) ShowRayParameters(item->data(0, kRayRole).toInt());
  });
  connect(parameterList_, &QTreeWidget::itemActivated, this, &SystemConfigDialog::EditParameter);

  // The description comes from the session, so it outlives one opening of the dialog; the lists
  // and time fields are filled here for the first time.
  infoLine_->setText(session_.configurationInfo);
  ShowNumber(cycleField_, cycleTime_);
  ShowNumber(displayField_, displayPeriod_);
  FillRegisteredList();
  resize(640, 520);
}

// Defined here, where binding_dialogs.h is included: the unique_ptr members need the complete
// BindingDialog to delete it, and the header only declares that class.
SystemConfigDialog::~SystemConfigDialog() = default;

// Asks the list rather than the model, so it is right only as long as each change of registration
// is followed by FillRegisteredList.
bool SystemConfigDialog::registered() const { return registeredList_->topLevelItemCount() > 0; }

// The rows follow the slots, so the list is in ray order whatever the order
// of registration or loading.
void SystemConfigDialog::FillRegisteredList() {
  registeredList_->clear();
  for (int ray = 0; ray < static_cast<int>(panel::kRayCount); ++ray) {
    if (model_.rays[ray].registered) AddRegisteredRow(ray);
  }
}

// Appends at the end, so the ray order comes from the caller's loop. The ray must be registered,
// since its function index picks the template name.
void SystemConfigDialog::AddRegisteredRow(int ray) {
  const int function = model_.rays[ray].functionIndex;
  auto* item = new QTreeWidgetItem(registeredList_);
  item->setText(0, QString::number(ray));
  item->setText(1, FromProgram(model_.templates[function].name.view()));
  item->setData(0, kRayRole, ray);
  item->setData(0, kNumberRole, function);
}

// Returns -1 when no row is both current and selected. A row can stay current after its selection
// is taken away, and deleting or copying it then would act on a ray the user does not see marked.
int SystemConfigDialog::SelectedRay() const {
  const QTreeWidgetItem* item = registeredList_->currentItem();
  return item && item->isSelected() ? item->data(0, kRayRole).toInt() : -1;
}

// For edits that leave the model different from its file or scenario. The flag changed_ is never
// set back, not even by a save, so the caller learns of any edit made during this opening.
void SystemConfigDialog::MarkChanged() {
  changed_ = true;
  session_.configurationInFile = false;
  session_.configurationFromScenario = false;
  ShowInfo(kNewConfiguration);
}

// Writes the session and the line together so that the next opening shows the same text.
void SystemConfigDialog::ShowInfo(const QString& text) {
  session_.configurationInfo = text;
  infoLine_->setText(text);
}

void SystemConfigDialog::RegisterCommand() {
  // The index is -1 when no template had a name; there is then no function number to register.
  if (functionCombo_->currentIndex() < 0) return;
  const int ray = rayCombo_->currentIndex();
  // Registering over an existing ray needs an explicit Yes; any other answer leaves the model as
  // it was.
  if (model_.rays[ray].registered &&
      session_.dialogs.Message(this, QStringLiteral("Внимание!!!"), QStringLiteral("Луч уже зарегистрирован. Продолжить?"),
                               BoxIcon::Warning, BoxButtons::YesNo) != BoxAnswer::Yes) {
    return;
  }
  sim::RegisterRay(model_, ray, functionCombo_->currentData().toInt());
  FillRegisteredList();
  // The rows shown may belong to the ray just replaced. They carry parameter numbers of its former
  // function, so editing one would reach a parameter the text does not describe.
  parameterList_->clear();
  MarkChanged();
}

void SystemConfigDialog::DeleteCommand() {
  // The number is taken before the question and before the list is rebuilt, since rebuilding
  // deletes the row it comes from.
  const int ray = SelectedRay();
  if (ray < 0) return;
  if (session_.dialogs.Message(this, QStringLiteral("Удаление луча"), QStringLiteral("Удалить луч №%1?").arg(ray),
                               BoxIcon::Question, BoxButtons::OkCancel) != BoxAnswer::Ok) {
    return;
  }
  sim::DeleteRay(model_, ray);
  FillRegisteredList();
  parameterList_->clear();
  MarkChanged();
}

void SystemConfigDialog::CopyCommand() {
  const int source = SelectedRay();
  if (source < 0) {
    Warn(session_.dialogs, this, QStringLiteral("Не выделен копируемый луч."));
    return;
  }
  CopyRayDialog copy(source, session_.dialogs, this);
  // Cancelling and naming the source itself both end here without a message or a change. An
  // accepted target is already below panel::kRayCount, because CopyRayDialog::accept refuses
  // others, so it can index the rays below.
  if (session_.runModal(copy) != QDialog::Accepted || copy.target() == source) return;
  const int target = copy.target();
  if (model_.rays[target].registered &&
      session_.dialogs.Message(this, QStringLiteral("Внимание!!!"), QStringLiteral("Луч уже зарегистрирован. Продолжить?"),
                               BoxIcon::Warning, BoxButtons::YesNo) != BoxAnswer::Yes) {
    return;
  }
  sim::CopyRay(model_, source, target);
  FillRegisteredList();
  parameterList_->clear();
  MarkChanged();
}

// Accepts -1 and an unregistered ray, and then leaves the list empty. Old rows are removed first
// in either case.
void SystemConfigDialog::ShowRayParameters(int ray) {
  parameterList_->clear();
  if (ray < 0 || !model_.rays[ray].registered) return;
  const auto& parameters = model_.rays[ray].function.parameters;
  for (int k = 0; k < static_cast<int>(panel::kParameterCount); ++k) {
    const sim::SimParameter& p = parameters[k];
    // Unused parameters get no row, so the row position is not the parameter number. With
    // parameter 1 unused, the second row is parameter 2; that is why k is stored in the item.
    if (!p.used) continue;
    auto* item = new QTreeWidgetItem(parameterList_);
    item->setText(0, FromProgram(p.name.view()));
    item->setIcon(0, StateIconOf(sim::BindingIcon(p)));
    item->setText(1, QString::fromStdString(sim::DescribeParameter(p)));
    item->setData(0, kRayRole, ray);
    item->setData(0, kNumberRole, k);
  }
  // Parameter names are up to 31 characters: the column grows to show them
  // whole rather than eliding the one part that tells them apart.
  const int nameWidth = parameterList_->columnWidth(0);
  parameterList_->resizeColumnToContents(0);
  // The column may grow but not shrink. At a width of 100, names needing 140 widen it to 140, and
  // a later ray needing 60 leaves it there, so it does not jump between rays or undo a width the
  // user has dragged wider.
  parameterList_->setColumnWidth(0, std::max(nameWidth, parameterList_->columnWidth(0)));
}

// Creates a dialog at the first use of its type and hands out the same one afterwards, which is
// how its fields survive between edits. The at() call throws for a type beyond the array. The
// unique_ptr members go before the QDialog base, so each dialog has left its parent by the time Qt
// deletes the remaining children.
BindingDialog& SystemConfigDialog::BindingDialogFor(std::uint8_t paramType) {
  auto& dialog = bindingDialogs_.at(paramType);
  if (!dialog) dialog = std::make_unique<BindingDialog>(paramType, session_.dialogs, this);
  return *dialog;
}

void SystemConfigDialog::EditParameter(QTreeWidgetItem* item) {
  if (!item) return;
  // Both numbers are copied out now because ShowRayParameters deletes this item when it clears the
  // list further down.
  const int ray = item->data(0, kRayRole).toInt();
  const int number = item->data(0, kNumberRole).toInt();
  sim::SimParameter* parameter = sim::FindParameter(model_, ray, number);
  // The type is checked before it becomes an index: only types from kParamLoop to kParamTime have
  // a binding dialog.
  if (!parameter || parameter->type < sim::kParamLoop || parameter->type > sim::kParamTime) return;
  BindingDialog& dialog = BindingDialogFor(parameter->type);
  // The dialog is reused, so it must be set to this parameter before it is shown; otherwise it
  // would open with what an earlier parameter left.
  dialog.Preset(*parameter);
  if (session_.runModal(dialog) != QDialog::Accepted) return;
  sim::ApplySetting(model_, ray, number, sim::SettingFrom(dialog.fields()));
  ShowRayParameters(ray);
  MarkChanged();
  // Comes last because it searches the model, which must already hold the new binding. The warning
  // informs and does not take the binding back.
  WarnAboutSharedDevices(ray);
}

void SystemConfigDialog::WarnAboutSharedDevices(int ray) {
  QStringList lines;
  for (const sim::SharedDevice& shared : sim::FindSharedDevices(model_)) {
    // A device matters if the given ray is among its users, and the line then names all of them.
    // For a device shared by rays 2 and 5, ray 2 gets a line listing both, ray 3 gets none, and -1
    // gets it always.
    const bool concerns = ray < 0 || std::any_of(shared.users.begin(), shared.users.end(),
                                                 [ray](const auto& user) { return int(user.first) == ray; });
    if (!concerns) continue;
    QStringList users;
    for (const auto& [userRay, parameter] : shared.users) {
      users << QStringLiteral("луч №%1 \"%2\"")
                   .arg(userRay)
                   .arg(FromProgram(model_.rays[userRay].function.parameters[parameter].name.view()));
    }
    lines << QStringLiteral("%1: %2").arg(QString::fromStdString(shared.device).trimmed(), users.join(QStringLiteral(", ")));
  }
  // One box is shown for all devices together, and none when nothing is shared.
  if (lines.isEmpty()) return;
  Warn(session_.dialogs, this,
       QStringLiteral("К одному устройству привязано несколько параметров:\n%1").arg(lines.join(QStringLiteral("\n"))));
}

// Both fields are read before either member is assigned, so a bad second field leaves the earlier
// pair whole instead of mixing a new cycle time with an old display period.
bool SystemConfigDialog::ReadTimes() {
  const auto cycle = ReadNumber(cycleField_, session_.dialogs);
  if (!cycle) return false;
  const auto display = ReadNumber(displayField_, session_.dialogs);
  if (!display) return false;
  cycleTime_ = *cycle;
  displayPeriod_ = *display;
  return true;
}

// ClampRunTimes corrects the members in place and returns a message for each correction. The
// corrected values go back into the fields, but the result is still false, so the user sees them
// and has to repeat the command.
bool SystemConfigDialog::CheckTimes() {
  if (!ReadTimes()) return false;
  const std::vector<std::string> messages = sim::ClampRunTimes(cycleTime_, displayPeriod_);
  for (const std::string& message : messages) Warn(session_.dialogs, this, QString::fromStdString(message));
  ShowNumber(cycleField_, cycleTime_);
  ShowNumber(displayField_, displayPeriod_);
  return messages.empty();
}

void SystemConfigDialog::SaveCommand() {
  if (!CheckTimes()) return;
  // The file is written from the model, so the checked times have to be there before
  // SaveConfigurationAs runs.
  model_.settings.cycleTime = cycleTime_;
  model_.settings.displayPeriod = displayPeriod_;
  const QString path = SaveConfigurationAs(session_, this);
  if (!path.isEmpty()) ShowInfo(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void SystemConfigDialog::LoadCommand() {
  FileDialogRequest request;
  request.caption = QStringLiteral("Загрузить конфигурацию");
  request.directory = session_.workingDirectory;
  request.filter = kLoadFilter;
  request.defaultSuffix = kConfigurationSuffix;
  const QString path = session_.dialogs.OpenFileName(this, request);
  // Leaves the dialog untouched when no file was chosen or the load failed; the load function has
  // then given its own message.
  if (path.isEmpty() || !LoadConfigurationFile(session_, this, path)) return;
  cycleTime_ = model_.settings.cycleTime;
  displayPeriod_ = model_.settings.displayPeriod;
  ShowNumber(cycleField_, cycleTime_);
  ShowNumber(displayField_, displayPeriod_);
  // Sets the flag directly instead of calling MarkChanged, which would clear configurationInFile
  // just after the load had set it and replace the path with the text for a new configuration.
  changed_ = true;
  ShowInfo(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  FillRegisteredList();
  parameterList_->clear();
}

QString SaveConfigurationAs(SimulatorSession& session, QWidget* owner) {
  FileDialogRequest request;
  request.caption = QStringLiteral("Сохранить конфигурацию");
  request.directory = session.workingDirectory;
  request.fileName = QStringLiteral("UserConfiguration");
  request.filter = kSaveFilter;
  request.defaultSuffix = kConfigurationSuffix;
  // An empty path means the choice was cancelled, which is passed on as an empty result without a
  // message.
  const QString path = session.dialogs.SaveFileName(owner, request);
  if (path.isEmpty()) return {};
  const sim::ConfigFileStatus status = sim::SaveUserConfiguration(session.model, path.toStdString());
  if (status != sim::ConfigFileStatus::kOk) {
    // The text is read up to its terminating zero, so MessageOf must return terminated strings.
    session.dialogs.Message(owner, QStringLiteral("Ошибка"), QString::fromUtf8(sim::MessageOf(status).data()),
                            BoxIcon::Warning, BoxButtons::Ok);
    return {};
  }
  // The session changes only after a successful write, so a failed save keeps the previous file as
  // the current one. RememberSettings comes last to see the new path.
  session.configurationFile = QFileInfo(path).absoluteFilePath();
  session.configurationInFile = true;
  RememberSettings(session);
  return path;
}

bool LoadConfigurationFile(SimulatorSession& session, QWidget* owner, const QString& path) {
  const sim::LoadResult result = sim::LoadUserConfiguration(session.model, path.toStdString());
  if (result.status != sim::ConfigFileStatus::kOk) {
    session.dialogs.Message(owner, QStringLiteral("Ошибка"), QString::fromUtf8(sim::MessageOf(result.status).data()),
                            BoxIcon::Warning, BoxButtons::Ok);
    return false;
  }
  // An incomplete load is reported but still counts as loaded: the session takes the file over and
  // the caller refreshes its lists.
  if (!result.complete) {
    session.dialogs.Message(owner, QStringLiteral("Внимание"), QString::fromUtf8(sim::kIncompleteLoadMessage.data()),
                            BoxIcon::Warning, BoxButtons::Ok);
  }
  // One box for each entry, shown before the session is updated; like the incomplete load, these
  // do not turn the result into a failure.
  for (const std::string& kept : result.keptTimes) {
    session.dialogs.Message(owner, QStringLiteral("Внимание!"), QString::fromStdString(kept), BoxIcon::Warning,
                            BoxButtons::Ok);
  }
  session.configurationFile = QFileInfo(path).absoluteFilePath();
  session.configurationInFile = true;
  session.configurationFromScenario = false;
  RememberSettings(session);
  return true;
}

void SystemConfigDialog::accept() {
  // A time out of range keeps the dialog open with the corrected value in its field; a second
  // press can then close it.
  if (!CheckTimes()) return;
  // A copied or loaded ray still on its source's devices is said once more.
  WarnAboutSharedDevices(-1);
  QDialog::accept();
}

void SystemConfigDialog::reject() {
  // Escape and the close box cancel what was typed since the times were last
  // read: a time that no check has seen would run the simulator unchecked.
  // Only a loaded file puts times into them unchecked; out of range, they
  // give way to the times the dialog opened with.
  std::uint32_t cycle = cycleTime_;
  std::uint32_t display = displayPeriod_;
  // Works on copies: the clamped values are thrown away and only the presence of a message counts.
  // If either time is out of range both are restored, so the pair is never half loaded and half
  // opened.
  if (!sim::ClampRunTimes(cycle, display).empty()) {
    cycleTime_ = openedCycleTime_;
    displayPeriod_ = openedDisplayPeriod_;
  }
  QDialog::reject();
}

CopyRayDialog::CopyRayDialog(int source, Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("Копировать луч..."));
  auto* sourceField = new QLineEdit(QString::number(source), this);
  sourceField->setObjectName(QStringLiteral("sourceField"));
  sourceField->setReadOnly(true);
  targetField_ = MakeNumberField(this, "targetField");
  ShowNumber(targetField_, 0);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Луч-источник №"), this), 0, 0);
  grid->addWidget(sourceField, 0, 1);
  auto* targetLabel = new QLabel(QStringLiteral("Новый луч №"), this);
  targetLabel->setBuddy(targetField_);
  grid->addWidget(targetLabel, 1, 0);
  grid->addWidget(targetField_, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(MakeOkCancel(this, QStringLiteral("Копировать"), QStringLiteral("Отмена")));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The target is the only editable field, so typing can start at once.
  targetField_->setFocus();
}

void CopyRayDialog::accept() {
  const auto target = ReadNumber(targetField_, dialogs_);
  if (!target) return;
  // The comparison is made on the number as read, before the cast to int, so a huge value cannot
  // turn into a negative ray. Valid targets run from 0 to panel::kRayCount - 1; otherwise the
  // field returns to 0 and the dialog stays open.
  if (*target >= panel::kRayCount) {
    Warn(dialogs_, this, QStringLiteral("Не правильно введен номер луча"));
    ShowNumber(targetField_, 0);
    return;
  }
  target_ = static_cast<int>(*target);
  QDialog::accept();
}

}  // namespace t16::simui
