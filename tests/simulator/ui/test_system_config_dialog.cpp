// The system configuration dialog and its binding dialogs on the real windows:
// registration and its question, copy, deletion, the range checks of the
// binding dialogs, the two time checks and the configuration file.
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QRadioButton>

#include "simulator/ui/binding_dialogs.h"
#include "app/main_window.h"
#include "tests/simulator/ui/simulator_ui_harness.h"
#include "simulator/system_config.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace t16::test {
namespace {

using simui::BindingDialog;
using simui::SystemConfigDialog;

// Only boxes captioned with a single exclamation mark use this. The question about an already
// registered ray has three and the incomplete load has none, so those tests spell their captions
// out.
const QString kCaution = QStringLiteral("Внимание!");

// Parameters of GuardedZone in number order.
enum { kZone, kArmKey, kAlarmOut, kSiren, kSirenTime };

// Gives the texts in the order the boxes were shown. Comparing the whole list also proves that no
// further box appeared. Boxes pile up in dialogs.boxes until a test clears them, so a test with
// several steps clears it between them.
QStringList BoxTexts(const ScriptedDialogs& dialogs) {
  QStringList texts;
  for (const RecordedBox& box : dialogs.boxes) texts << box.text;
  return texts;
}

// A hand for a binding dialog: chooses the kind, types the fields, presses OK.
SimulatorHarness::ModalHand Bind(int position, QString device, QString number, int presses = 1) {
  // Captures by value, because the hand runs later, when the dialog opens, and by then Bind's
  // arguments are gone.
  return [=](QDialog& dialog) {
    // The cast is unchecked: queue this hand only ahead of a step that opens a BindingDialog, not
    // ahead of the copy dialog.
    auto& binding = static_cast<BindingDialog&>(dialog);
    // The position is the button's id in the group, counted from 0 in the order of the rows. In
    // the loop dialog 1 is the КМ-2 loop, in the output dialog 3 is the КМ-6 output.
    binding.kinds()->button(position)->click();
    if (binding.deviceField()) binding.deviceField()->setText(device);
    if (binding.numberField()) binding.numberField()->setText(number);
    // A refused accept() leaves the result short of Accepted, so presses above 1 would press OK
    // again on the corrected fields. The loop stops at the first acceptance. With the default of
    // 1, a refusal is returned as it is.
    for (int i = 0; i < presses && dialog.result() != QDialog::Accepted; ++i) dialog.accept();
    return dialog.result();
  };
}

}  // namespace

// Each test drives a real SystemConfigDialog over a freshly compiled program. Modal dialogs are
// worked by the functions queued in h->hands, message boxes are recorded in h->dialogs.boxes and
// answered from h->dialogs.answers, and the outcome is read from h->model() and from the dialog's
// widgets. Hands, answers and file names must therefore be set before the click that needs them.
class TestSystemConfigDialog : public QObject {
  Q_OBJECT

 private:
  // Replaced by init() before every test. The dialogs work on its session, so it has to outlive
  // them; tests hold a dialog in a local variable, which is gone before the next init().
  std::unique_ptr<SimulatorHarness> h;

  // Hands the dialog the times of the model as they are now. In an untouched harness these are 100
  // ms for the cycle and 1000 ms for the display, the values the time tests expect to get back.
  std::unique_ptr<SystemConfigDialog> Open() {
    return std::make_unique<SystemConfigDialog>(h->session, h->model().settings.cycleTime,
                                                h->model().settings.displayPeriod);
  }
  // Double click on a parameter row of the ray shown.
  void Edit(SystemConfigDialog& dialog, int ray, int parameter) {
    // The ray has to be shown first, since the row is then looked up in the parameter list of that
    // ray. EditParameter opens a binding dialog, so its hand must already be queued.
    dialog.ShowRayParameters(ray);
    dialog.EditParameter(SimulatorHarness::Row(dialog, "parameterList", parameter));
  }

 private slots:
  // Qt Test calls this before each test function and each data row.
  // bindingDialogsRefuseWhatTheDevicesDoNotHave also calls it itself, to begin every case with an
  // empty model.
  void init() {
    h = std::make_unique<SimulatorHarness>();
    QCOMPARE(h->Compile("guarded_zone.t16"), int(kCompiledOk));
  }

  // The zone is bound between the registrations so that the two answers can be told apart: after
  // No the binding is still kLoopKm2, after Yes the ray is built anew and is back at kNotBound.
  void registeringARayTwiceAsksAndKeepsOrReplaces() {
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 5, 0);
    QVERIFY(h->dialogs.boxes.empty());
    QVERIFY(dialog->changed());
    QCOMPARE(SimulatorHarness::Field(*dialog, "infoLine"), QStringLiteral("новая конфигурация (рекомендуется сохранить)"));
    h->hands.push_back(Bind(1, "3", "1"));
    Edit(*dialog, 5, kZone);
    QCOMPARE(SimulatorHarness::Row(*dialog, "parameterList", kZone)->text(1), QStringLiteral("КМ2 №3  шлейф №1"));

    // One answer is taken per question, in this order: No for the registration that follows, Yes
    // for the one after it.
    h->dialogs.answers = {BoxAnswer::No, BoxAnswer::Yes};
    SimulatorHarness::Register(*dialog, 5, 0);
    h->dialogs.VerifyOnlyBox(QStringLiteral("Внимание!!!"), QStringLiteral("Луч уже зарегистрирован. Продолжить?"),
                             BoxIcon::Warning);
    QCOMPARE(h->dialogs.boxes[0].buttons, BoxButtons::YesNo);
    QCOMPARE(h->model().rays[5].function.parameters[kZone].deviceKind, std::uint8_t(sim::kLoopKm2));

    SimulatorHarness::Register(*dialog, 5, 0);
    QCOMPARE(h->model().rays[5].function.parameters[kZone].deviceKind, std::uint8_t(sim::kNotBound));
    // Replacing a ray must not add a second row for it.
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), QStringList{QStringLiteral("5")});
  }

  void theRegisteredListIsInRayOrder() {
    auto dialog = Open();
    // The order of registration is mixed on purpose, and 100 is there to tell a numeric order from
    // a textual one, which would put "100" before "2".
    for (int ray : {9, 2, 100, 5}) SimulatorHarness::Register(*dialog, ray, 0);
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), (QStringList{"2", "5", "9", "100"}));
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList", 1).value(0), QStringLiteral("GuardedZone"));
    QVERIFY(dialog->registered());
  }

  void copyNeedsASelectionAndAsksBeforeReplacing() {
    auto dialog = Open();
    // With no row selected the copy stops at the warning and no target is asked for, so no hand is
    // queued here.
    SimulatorHarness::Click(*dialog, "copyButton");
    h->dialogs.VerifyOnlyBox(kCaution, QStringLiteral("Не выделен копируемый луч."), BoxIcon::Warning);
    h->dialogs.boxes.clear();

    SimulatorHarness::Register(*dialog, 3, 0);
    SimulatorHarness::Register(*dialog, 7, 0);
    // Gives ray 3 a binding that ray 7 lacks: output 1 of КМ-6 number 10. Whether a copy took
    // place is then visible in the target's alarm output.
    h->hands.push_back(Bind(3, "10", "1"));
    Edit(*dialog, 3, kAlarmOut);
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("registeredList"));
    // The list is in ray order, so ray 3 is the top row. The row is selected again before every
    // copy rather than relying on the selection to survive the last one.
    list->setCurrentItem(list->topLevelItem(0));  // ray 3

    // Makes a hand for the copy dialog. The inner lambda keeps its own copy of the target, as it
    // runs only when the copy button is clicked.
    auto typeTarget = [](const QString& target) {
      return [target](QDialog& copy) {
        SimulatorHarness::Type(copy, "targetField", target);
        copy.accept();
        return copy.result();
      };
    };
    // Onto the registered ray 7, answered No: ray 7 stays unbound.
    h->hands.push_back(typeTarget("7"));
    h->dialogs.answers = {BoxAnswer::No};
    SimulatorHarness::Click(*dialog, "copyButton");
    h->dialogs.VerifyOnlyBox(QStringLiteral("Внимание!!!"), QStringLiteral("Луч уже зарегистрирован. Продолжить?"),
                             BoxIcon::Warning);
    QCOMPARE(h->model().rays[7].function.parameters[kAlarmOut].deviceKind, std::uint8_t(sim::kNotBound));
    h->dialogs.boxes.clear();

    // Onto itself: nothing at all.
    list->setCurrentItem(list->topLevelItem(0));
    h->hands.push_back(typeTarget("3"));
    SimulatorHarness::Click(*dialog, "copyButton");
    QVERIFY(h->dialogs.boxes.empty());
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), (QStringList{"3", "7"}));

    // A ray that does not exist keeps the copy dialog open with 0.
    list->setCurrentItem(list->topLevelItem(0));
    // Tries 128 first, which must be refused with the field put back to 0, and then 12 in the same
    // dialog. If 128 were taken, or the field held something else, the hand would leave before
    // typing 12, and the list check below would miss ray 12.
    h->hands.push_back([](QDialog& copy) {
      SimulatorHarness::Type(copy, "targetField", "128");
      copy.accept();
      if (copy.result() == QDialog::Accepted) return int(QDialog::Accepted);
      if (SimulatorHarness::Field(copy, "targetField") != "0") return int(QDialog::Accepted);
      SimulatorHarness::Type(copy, "targetField", "12");
      copy.accept();
      return copy.result();
    });
    SimulatorHarness::Click(*dialog, "copyButton");
    QCOMPARE(BoxTexts(h->dialogs), QStringList{QStringLiteral("Не правильно введен номер луча")});
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), (QStringList{"3", "7", "12"}));
    // The device typed in the binding dialog is kept in deviceNumber and the output number in
    // value, so the binding "10", "1" of ray 3 has to arrive here as 10 and 1.
    const sim::SimParameter& copied = h->model().rays[12].function.parameters[kAlarmOut];
    QCOMPARE(copied.deviceKind, std::uint8_t(sim::kOutKm6));
    QCOMPARE(copied.deviceNumber, std::uint8_t(10));
    QCOMPARE(copied.value, 1u);
  }

  // The warning is about different rays sharing a device. Two parameters of ray 3 on КМ-2 number
  // 2, loop 1, pass in silence; once ray 7 joins them, the text lists all three parameters, those
  // of ray 3 included.
  void twoRaysOnOneDeviceAreWarnedOf() {
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 3, 0);
    SimulatorHarness::Register(*dialog, 7, 0);
    h->hands.push_back(Bind(1, "2", "1"));
    Edit(*dialog, 3, kZone);
    h->hands.push_back(Bind(1, "2", "1"));  // the arm key of ray 3 on the same loop: one ray, no warning
    Edit(*dialog, 3, kArmKey);
    QVERIFY(h->dialogs.boxes.empty());
    h->hands.push_back(Bind(1, "2", "1"));
    Edit(*dialog, 7, kZone);
    const QString warning = QStringLiteral(
        "К одному устройству привязано несколько параметров:\n"
        "КМ2 №2  шлейф №1: луч №3 \"zone\", луч №3 \"arm_key\", луч №7 \"zone\"");
    h->dialogs.VerifyOnlyBox(kCaution, warning, BoxIcon::Warning);
    QCOMPARE(h->model().rays[7].function.parameters[kZone].deviceKind, std::uint8_t(sim::kLoopKm2));  // warned, kept

    // Once more when the dialog closes, which it does.
    h->dialogs.boxes.clear();
    // Shown only now, because the check after the exit click reads isVisible(), which would be
    // false for a dialog that was never shown.
    dialog->show();
    SimulatorHarness::Click(*dialog, "exitButton");
    h->dialogs.VerifyOnlyBox(kCaution, warning, BoxIcon::Warning);
    QVERIFY(!dialog->isVisible());
  }

  void deletionAsksFirst() {
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 4, 0);
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("registeredList"));
    list->setCurrentItem(list->topLevelItem(0));
    // Cancel answers the first click and Ok the second. The box is verified between the two
    // clicks, while it is still the only one recorded.
    h->dialogs.answers = {BoxAnswer::Cancel, BoxAnswer::Ok};
    SimulatorHarness::Click(*dialog, "deleteButton");
    QVERIFY(h->model().rays[4].registered);
    h->dialogs.VerifyOnlyBox(QStringLiteral("Удаление луча"), QStringLiteral("Удалить луч №4?"), BoxIcon::Question);
    SimulatorHarness::Click(*dialog, "deleteButton");
    QVERIFY(!h->model().rays[4].registered);
    // Ray 4 was the only ray, so with it gone the dialog reports that nothing is registered.
    QVERIFY(!dialog->registered());
  }

  void bindingDialogsRefuseWhatTheDevicesDoNotHave() {
    // One wrong entry and what must follow from it: the messages in the order shown, the field
    // texts after the first OK, and the description in the parameter row after the second.
    struct Case {
      const char* name;
      int parameter;
      int position;
      QString device, number;
      QStringList messages;
      QString correctedDevice, correctedNumber;
      QString description;
    };
    // A number past its range is replaced by the nearest limit, and both fields are checked by a
    // single OK. For ВК-40, device 9 and key 17 give two boxes, the fields become 7 and 16, and
    // the next OK stores "ВК40 №7  кнопка №16".
    const Case cases[] = {
        {"КМ-2 device 64", kZone, 1, "64", "1", {"Номер КМ-2 должен быть в диапазоне от 0 до 63"}, "63", "1",
         "КМ2 №63  шлейф №1"},
        {"ВК-40 device 9 key 17", kArmKey, 3, "9", "17",
         {"Номер ВК-40 должен быть в диапазоне от 0 до 7", "Для ВК-40 номер кнопки должен быть в диапазоне от 0 до 16"},
         "7", "16", "ВК40 №7  кнопка №16"},
        {"СБ-4 output 4", kSiren, 4, "2", "4", {"Для СБ-4 номер выхода должен быть в диапазоне от 0 до 3"}, "2", "3",
         "СБ4 №2  выход №3"},
    };
    for (const Case& c : cases) {
      qInfo("case: %s", c.name);
      // Without a new harness the boxes of the last case would still be recorded, and registering
      // ray 0 again would ask whether to replace it. The previous dialog was destroyed at the end
      // of the loop body, before its harness is.
      init();
      auto dialog = Open();
      SimulatorHarness::Register(*dialog, 0, 0);
      QStringList shownAfterFirstOk;
      // Capturing by reference works here because the hand runs inside the Edit call below, while
      // the case and shownAfterFirstOk still exist.
      h->hands.push_back([&](QDialog& d) {
        auto& binding = static_cast<BindingDialog&>(d);
        binding.kinds()->button(c.position)->click();
        binding.deviceField()->setText(c.device);
        binding.numberField()->setText(c.number);
        d.accept();
        // Read between the two OKs, the only moment at which the corrected values can be seen in
        // the open dialog.
        shownAfterFirstOk = {binding.deviceField()->text(), binding.numberField()->text()};
        if (d.result() == QDialog::Accepted) return int(QDialog::Accepted);
        d.accept();  // the corrected values are accepted
        return d.result();
      });
      Edit(*dialog, 0, c.parameter);
      QCOMPARE(BoxTexts(h->dialogs), c.messages);
      QCOMPARE(h->dialogs.boxes[0].caption, kCaution);
      QCOMPARE(shownAfterFirstOk, (QStringList{c.correctedDevice, c.correctedNumber}));
      QCOMPARE(SimulatorHarness::Row(*dialog, "parameterList", c.parameter)->text(1), c.description);
    }
  }

  void theTimeDialogAcceptsUpTo65535() {
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 0, 0);
    h->hands.push_back([](QDialog& d) {
      auto& binding = static_cast<BindingDialog&>(d);
      // 65536 is the first value above the limit. The hand returns without a second OK, so the
      // dialog ends unaccepted and the value in the model stays as it was.
      binding.secondsField()->setText("65536");
      d.accept();
      return d.result();
    });
    Edit(*dialog, 0, kSirenTime);
    QCOMPARE(BoxTexts(h->dialogs), QStringList{QStringLiteral("Время должно быть в диапазоне от 0 до 65535")});
    QCOMPARE(h->model().rays[0].function.parameters[kSirenTime].value, 0u);  // refused: nothing written
    h->dialogs.boxes.clear();
    h->hands.push_back([](QDialog& d) {
      // 0 is the lower end of the range and is accepted without a box.
      static_cast<BindingDialog&>(d).secondsField()->setText("0");
      d.accept();
      return d.result();
    });
    Edit(*dialog, 0, kSirenTime);
    QVERIFY(h->dialogs.boxes.empty());
  }

  void theKindEnablesItsFieldsAndCancelChangesNothing() {
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 0, 0);
    h->hands.push_back([](QDialog& d) {
      auto& binding = static_cast<BindingDialog&>(d);
      if (binding.kinds()->checkedId() != 0 || binding.deviceField()->isEnabled()) return int(QDialog::Accepted);
      binding.kinds()->button(2)->click();  // шлейф КМ-6
      if (!binding.deviceField()->isEnabled() || !binding.numberField()->isEnabled()) return int(QDialog::Accepted);
      // Cancelled with a kind chosen and a device typed, so kNotBound afterwards shows that
      // neither had reached the model.
      binding.deviceField()->setText("5");
      d.reject();
      return d.result();
    });
    Edit(*dialog, 0, kZone);
    QCOMPARE(h->model().rays[0].function.parameters[kZone].deviceKind, std::uint8_t(sim::kNotBound));

    // An output on a ЗР-1 names only its device.
    h->hands.push_back([](QDialog& d) {
      auto& binding = static_cast<BindingDialog&>(d);
      binding.kinds()->button(1)->click();
      return binding.numberField()->isEnabled() || !binding.deviceField()->isEnabled() ? int(QDialog::Accepted)
                                                                                       : int(QDialog::Rejected);
    });
    Edit(*dialog, 0, kAlarmOut);
    QCOMPARE(h->model().rays[0].function.parameters[kAlarmOut].deviceKind, std::uint8_t(sim::kNotBound));
  }

  void eachBindingDialogHasItsCaptionAndRows() {
    struct Case {
      std::uint8_t type;
      QString caption;
      QStringList radios;
    };
    // The order of the captions is also the numbering of the buttons that the other tests pass as
    // positions. In the output dialog position 4 is "выход СБ-4", in the key dialog position 3 is
    // "кнопка на ВК-40".
    const Case cases[] = {
        {sim::kParamLoop, "Конфигурирование параметров: шлейф", {"не используется", "шлейфКМ-2", "шлейф КМ-6"}},
        {sim::kParamKey, "Конфигурирование параметров: кнопка",
         {"не используется", "шлейф КМ-2", "шлейф КМ-6", "кнопка на ВК-40", "код:"}},
        {sim::kParamOutput, "Конфигурирование параметров: выход",
         {"не используется", "выход ЗР-1", "выход КМ-2", "выход КМ-6", "выход СБ-4", "выход ВК-40"}},
        {sim::kParamFlag, "Конфигурирование параметров: флаг", {"сброшен", "установлен"}},
        {sim::kParamTime, "Конфигурирование параметров: время", {}},
    };
    for (const Case& c : cases) {
      BindingDialog dialog(c.type, h->dialogs);
      QCOMPARE(dialog.windowTitle(), c.caption);
      QStringList radios;
      // The time dialog has no kinds to choose from, so kinds() is tested for null and an empty
      // list is expected there.
      if (dialog.kinds()) {
        // QButtonGroup::button returns null for an id that is not in the group, which ends the
        // loop after the last radio button. This needs ids that run from 0 without a gap.
        for (int i = 0; dialog.kinds()->button(i); ++i) {
          radios << dialog.kinds()->button(i)->text();
          QVERIFY(!dialog.kinds()->button(i)->icon().isNull());
        }
      }
      QCOMPARE(radios, c.radios);
    }
  }

  void savingChecksTheTimesFirst() {
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 0, 0);
    // 20 is under the minimum of 50. The save must stop before asking for a file name, which the
    // empty fileRequests shows, and leave 50 in the field, so the second click passes the check
    // and saves.
    SimulatorHarness::Type(*dialog, "cycleTimeField", "20");
    SimulatorHarness::Click(*dialog, "saveButton");
    h->dialogs.VerifyOnlyBox(kCaution,
                             QStringLiteral("Продолжительность одного цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс"),
                             BoxIcon::Warning);
    QCOMPARE(SimulatorHarness::Field(*dialog, "cycleTimeField"), QStringLiteral("50"));
    QVERIFY(h->dialogs.fileRequests.empty());

    const QString path = h->dir() + "/UserConfiguration.t16cfg";
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(*dialog, "saveButton");
    QCOMPARE(h->dialogs.fileRequests.size(), std::size_t(1));
    QCOMPARE(h->dialogs.fileRequests[0].fileName, QStringLiteral("UserConfiguration"));
    QCOMPARE(h->dialogs.fileRequests[0].defaultSuffix, QStringLiteral("t16cfg"));
    QCOMPARE(h->dialogs.fileRequests[0].filter, QStringLiteral("Конфигурация системы (*.t16cfg);;Все файлы (*.*)"));
    QCOMPARE(h->dialogs.fileRequests[0].directory, h->dir());
    const QByteArray bytes = ReadBytes(path);
    QCOMPARE(bytes.size(), qsizetype(sim::kUserConfigurationSize));
    // The first byte reads 50: the corrected cycle time was written, not the 20 typed.
    QCOMPARE(std::uint8_t(bytes[0]), std::uint8_t(50));
    QCOMPARE(SimulatorHarness::Field(*dialog, "infoLine"), QDir::toNativeSeparators(path));
  }

  void aSaveOverAProgramIsRefusedAndAnOldT16ConfigurationStillLoads() {
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 4, 0);
    const QString program = h->dir() + "/guarded_zone.t16";  // the source the harness compiled
    // Read before the attempt, so that the comparison after the refusal proves the program was
    // left byte for byte as it was.
    const QByteArray source = ReadBytes(program);
    h->dialogs.fileNames = {program};
    SimulatorHarness::Click(*dialog, "saveButton");
    h->dialogs.VerifyOnlyBox(QStringLiteral("Ошибка"),
                             QStringLiteral("Файл не является файлом конфигурации системы и не может быть ею заменен."),
                             BoxIcon::Warning);
    QCOMPARE(ReadBytes(program), source);
    QCOMPARE(SimulatorHarness::Field(*dialog, "infoLine"), QStringLiteral("новая конфигурация (рекомендуется сохранить)"));

    // A configuration saved by an earlier version under *.t16 loads as before.
    const QString old = h->dir() + "/UserConfiguration.t16";
    // Written by calling the save function directly, which puts a real configuration under the
    // *.t16 name without going through the dialog.
    QCOMPARE(int(sim::SaveUserConfiguration(h->model(), old.toStdString())), int(sim::ConfigFileStatus::kOk));
    // Removed from the model after saving, so the "4" in the list at the end can only have come
    // from the loaded file.
    sim::DeleteRay(h->model(), 4);
    h->dialogs.boxes.clear();
    h->dialogs.fileNames = {old};
    SimulatorHarness::Click(*dialog, "loadButton");
    QVERIFY(h->dialogs.boxes.empty());
    // Loading offers both suffixes, while the filter for saving names only *.t16cfg.
    QCOMPARE(h->dialogs.fileRequests.back().filter, QStringLiteral("Конфигурация системы (*.t16cfg *.t16);;Все файлы (*.*)"));
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), QStringList{"4"});
  }

  void loadingAnotherProgramsFileSaysItIsIncomplete() {
    // A configuration of multi_ray: its second function does not exist here.
    SimulatorHarness other;
    QCOMPARE(other.Compile("multi_ray.t16"), int(kCompiledOk));
    // The arguments are the ray and then the index of its function. Ray 1 gets function 1, which
    // guarded_zone lacks, and ray 2 gets function 0, which it has. Loading there drops ray 1,
    // keeps ray 2 and reports the configuration as incomplete.
    sim::RegisterRay(other.model(), 1, 1);
    sim::RegisterRay(other.model(), 2, 0);
    const QString path = h->dir() + "/other.t16";
    QCOMPARE(int(sim::SaveUserConfiguration(other.model(), path.toStdString())), int(sim::ConfigFileStatus::kOk));

    auto dialog = Open();
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(*dialog, "loadButton");
    h->dialogs.VerifyOnlyBox(QStringLiteral("Внимание"), QStringLiteral("Конфигурирование выполнено не полностью."),
                             BoxIcon::Warning);
    QVERIFY(dialog->changed());
    QVERIFY(!h->model().rays[1].registered);
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), QStringList{"2"});
    QCOMPARE(SimulatorHarness::Field(*dialog, "infoLine"), QDir::toNativeSeparators(path));
  }

  // What cannot be a configuration is refused and changes nothing; a FIFO
  // is refused before it is opened, which would wait for a writer for ever.
  void whatIsNotAConfigurationIsRefusedAndChangesNothing_data() {
    // The kind both names the path and selects what is created there. For "missing" nothing is
    // created, which is the case itself.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("one byte short") << "short" << "Ошибка при чтении файла";
    QTest::newRow("a folder") << "folder" << "Не могу открыть файл: это не файл";
#ifndef Q_OS_WIN
    QTest::newRow("a FIFO") << "fifo" << "Не могу открыть файл: это не файл";
#endif
    QTest::newRow("missing") << "missing" << "Не могу открыть файл";
  }
  void whatIsNotAConfigurationIsRefusedAndChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    auto dialog = Open();
    // A ray registered beforehand gives the refused load something it could destroy; the checks at
    // the end look for it in the model and in the list.
    SimulatorHarness::Register(*dialog, 6, 0);
    const QString path = h->dir() + "/" + kind + ".t16cfg";
    // One byte under the fixed size. Unlike the folder and the FIFO this opens as a file, so the
    // failure is reported as one of reading.
    if (kind == "short") WriteBytes(path, QByteArray(int(sim::kUserConfigurationSize) - 1, '\0'));
    if (kind == "folder") QVERIFY(QDir().mkdir(path));
#ifndef Q_OS_WIN
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(*dialog, "loadButton");
    h->dialogs.VerifyOnlyBox(QStringLiteral("Ошибка"), message, BoxIcon::Warning);
    QVERIFY(h->model().rays[6].registered);
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), QStringList{"6"});
    QCOMPARE(SimulatorHarness::Field(*dialog, "infoLine"), QStringLiteral("новая конфигурация (рекомендуется сохранить)"));
  }

  // A time out of range in a file is named, and the time shown before the
  // load stays; the rays load.
  void aLoadedTimeOutOfRangeKeepsThePreviousTime() {
    // A copy, so that the session keeps its own 100 and 1000 ms. Ray 2 is registered only in the
    // copy, and its appearance in the list shows that the rays load despite the bad times.
    sim::SimModel saved = h->model();
    sim::RegisterRay(saved, 2, 0);
    // The largest 32-bit value. The message must give it as 4294967295, which also shows that it
    // is not treated as a signed number, where it would read -1.
    saved.settings.cycleTime = 0xFFFFFFFF;
    saved.settings.displayPeriod = 0xFFFFFFFF;
    const QString path = h->dir() + "/times.t16cfg";
    QCOMPARE(int(sim::SaveUserConfiguration(saved, path.toStdString())), int(sim::ConfigFileStatus::kOk));
    auto dialog = Open();
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(*dialog, "loadButton");
    QCOMPARE(BoxTexts(h->dialogs),
             (QStringList{QStringLiteral("Продолжительность одного цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс; "
                                         "в файле 4294967295 мс, оставлено 100 мс."),
                          QStringLiteral("Продолжительность отображения цикла опроса должна \nбыть в диапазоне от 50 до "
                                         "50000 мс; в файле 4294967295 мс, оставлено 1000 мс.")}));
    QCOMPARE(SimulatorHarness::Field(*dialog, "cycleTimeField"), QStringLiteral("100"));
    QCOMPARE(SimulatorHarness::Field(*dialog, "displayPeriodField"), QStringLiteral("1000"));
    QCOMPARE(SimulatorHarness::Texts(*dialog, "registeredList"), QStringList{"2"});
  }

  // One click on exit reports both times and moves each to its nearest limit, 20 to 50 and 60000
  // to 50000, while the dialog stays open. The second click finds both in range and closes it.
  void exitChecksBothTimesEscapeDoesNot() {
    auto dialog = Open();
    SimulatorHarness::Type(*dialog, "cycleTimeField", "20");
    SimulatorHarness::Type(*dialog, "displayPeriodField", "60000");
    dialog->show();
    SimulatorHarness::Click(*dialog, "exitButton");
    QCOMPARE(BoxTexts(h->dialogs),
             (QStringList{QStringLiteral("Продолжительность одного цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс"),
                          QStringLiteral("Продолжительность отображения цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс")}));
    QVERIFY(dialog->isVisible());
    QCOMPARE(SimulatorHarness::Field(*dialog, "displayPeriodField"), QStringLiteral("50000"));
    SimulatorHarness::Click(*dialog, "exitButton");
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->cycleTime(), 50u);

    h->dialogs.boxes.clear();
    // Opens with 100 ms again, though the first dialog ended with 50: leaving by exit did not
    // write the time into the settings that Open() reads.
    auto escaped = Open();
    escaped->show();
    SimulatorHarness::Type(*escaped, "cycleTimeField", "30");
    QTest::keyClick(escaped.get(), Qt::Key_Escape);
    QVERIFY(!escaped->isVisible());
    QVERIFY(h->dialogs.boxes.empty());
    QCOMPARE(escaped->cycleTime(), 100u);  // as it opened: 30 was never read
  }

  // Escape and the close box leave the times as they were last read: at the
  // opening, by a save that checked them, or by a load.
  void cancellingKeepsTheTimesLastRead_data() {
    QTest::addColumn<QString>("before");  // a step that reads the times, or none
    QTest::addColumn<QString>("cycle");   // typed and not read
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<uint>("cycleAfter");
    QTest::addColumn<uint>("displayAfter");
    // 100 and 1000 are the times at the opening. Rows without an earlier step expect them whatever
    // is typed, even 300 and 500, which are in range but were not read.
    QTest::newRow("7 ms, Escape") << "" << "7" << "0" << false << 100u << 1000u;
    QTest::newRow("0 ms, close box") << "" << "0" << "70000" << true << 100u << 1000u;
    QTest::newRow("in range, not read") << "" << "300" << "500" << false << 100u << 1000u;
    QTest::newRow("empty fields") << "" << "" << "" << true << 100u << 1000u;
    // The steps use times different from those at the opening and from those typed later, so the
    // expected pair shows which reading was the last: 200 and 400 from the save, 250 and 600 from
    // the load.
    QTest::newRow("after a save") << "save" << "7" << "0" << false << 200u << 400u;
    QTest::newRow("after a load") << "load" << "7" << "0" << true << 250u << 600u;
    QTest::newRow("after a load out of range") << "bad load" << "7" << "0" << false << 100u << 1000u;
  }
  void cancellingKeepsTheTimesLastRead() {
    QFETCH(QString, before);
    QFETCH(QString, cycle);
    QFETCH(QString, display);
    QFETCH(bool, closeBox);
    QFETCH(uint, cycleAfter);
    QFETCH(uint, displayAfter);
    auto dialog = Open();
    dialog->show();
    const QString path = h->dir() + "/times.t16cfg";
    if (before == "save") {
      SimulatorHarness::Type(*dialog, "cycleTimeField", "200");
      SimulatorHarness::Type(*dialog, "displayPeriodField", "400");
      h->dialogs.fileNames = {path};
      SimulatorHarness::Click(*dialog, "saveButton");
    } else if (!before.isEmpty()) {
      sim::SimModel saved = h->model();
      // "load" stores times in range, "bad load" stores 7 and 0, both under the minimum, so the
      // times of the opening remain.
      saved.settings.cycleTime = before == "load" ? 250 : 7;
      saved.settings.displayPeriod = before == "load" ? 600 : 0;
      QCOMPARE(int(sim::SaveUserConfiguration(saved, path.toStdString())), int(sim::ConfigFileStatus::kOk));
      h->dialogs.fileNames = {path};
      SimulatorHarness::Click(*dialog, "loadButton");
      // Out of range, each time is named (aLoadedTimeOutOfRangeKeepsThePreviousTime).
      QCOMPARE(h->dialogs.boxes.size(), std::size_t(before == "load" ? 0 : 2));
      // Cleared so that the empty list checked after closing speaks for the cancelling alone.
      h->dialogs.boxes.clear();
    }
    SimulatorHarness::Type(*dialog, "cycleTimeField", cycle);
    SimulatorHarness::Type(*dialog, "displayPeriodField", display);
    if (closeBox) {
      // close() goes through the dialog's close event, as the window's close box does, whereas
      // Escape arrives as a key press. Both ways must leave the times alone.
      dialog->close();
    } else {
      QTest::keyClick(dialog.get(), Qt::Key_Escape);
    }
    QVERIFY(!dialog->isVisible());
    QVERIFY(h->dialogs.boxes.empty());
    QCOMPARE(dialog->cycleTime(), cycleAfter);
    QCOMPARE(dialog->displayPeriod(), displayAfter);
  }

  // A field that holds no number is refused in Russian, with the dialog's
  // caption, and the dialog stays open.
  void aFieldWithoutANumberIsRefusedInRussian_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("empty cycle time") << "cycle" << "" << "Конфигурирование системы";
    // 4294967296 is one more than 32 bits can hold, so it is refused as not being a number rather
    // than as being out of range.
    QTest::newRow("cycle time past 32 bits") << "cycle" << "4294967296" << "Конфигурирование системы";
    QTest::newRow("empty device number") << "device" << "" << "Конфигурирование параметров: шлейф";
    QTest::newRow("empty copy target") << "copy" << "" << "Копировать луч...";
  }
  void aFieldWithoutANumberIsRefusedInRussian() {
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    auto dialog = Open();
    dialog->show();
    SimulatorHarness::Register(*dialog, 0, 0);
    // Set by the hand or after the exit click. It starts as false, so the last check also fails if
    // a hand never ran.
    bool stayedOpen = false;
    if (where == "cycle") {
      SimulatorHarness::Type(*dialog, "cycleTimeField", text);
      SimulatorHarness::Click(*dialog, "exitButton");
      stayedOpen = dialog->isVisible();
    } else if (where == "device") {
      h->hands.push_back([&](QDialog& d) {
        auto& binding = static_cast<BindingDialog&>(d);
        binding.kinds()->button(1)->click();
        binding.deviceField()->setText(text);
        d.accept();
        // Taken right after accept(): a result other than Accepted means that OK was refused. The
        // hand then returns it, which ends the dialog without a binding.
        stayedOpen = d.result() != QDialog::Accepted;
        return d.result();
      });
      Edit(*dialog, 0, kZone);
    } else {
      auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("registeredList"));
      list->setCurrentItem(list->topLevelItem(0));
      h->hands.push_back([&](QDialog& copy) {
        SimulatorHarness::Type(copy, "targetField", text);
        copy.accept();
        stayedOpen = copy.result() != QDialog::Accepted;
        return copy.result();
      });
      SimulatorHarness::Click(*dialog, "copyButton");
    }
    h->dialogs.VerifyOnlyBox(caption, QStringLiteral("Введите положительное целое число."), BoxIcon::Warning);
    QVERIFY(stayedOpen);
  }

  void theInformationTextOutlivesTheDialog() {
    {
      // The inner block destroys the first dialog before the second opens, so the text must have
      // been kept outside the dialog.
      auto dialog = Open();
      SimulatorHarness::Register(*dialog, 1, 0);
    }
    auto again = Open();
    QCOMPARE(SimulatorHarness::Field(*again, "infoLine"), QStringLiteral("новая конфигурация (рекомендуется сохранить)"));
    // The change mark starts anew with each dialog, while the ray is found again because it lives
    // in the model.
    QVERIFY(!again->changed());
    QVERIFY(again->registered());
  }

  void theFlagDialogSetsTheValue() {
    // Compiles another program into the harness that init() prepared, as GuardedZone has no flag
    // among its parameters.
    QCOMPARE(h->Compile("multi_ray.t16"), int(kCompiledOk));
    auto dialog = Open();
    SimulatorHarness::Register(*dialog, 0, 1);  // FireZone
    // The parameter's place in FireZone, counted from 0 like the parameters of GuardedZone in the
    // enum at the top.
    const int autoExhaust = 4;
    h->hands.push_back([](QDialog& d) {
      static_cast<BindingDialog&>(d).kinds()->button(1)->click();
      d.accept();
      return d.result();
    });
    Edit(*dialog, 0, autoExhaust);
    // A flag is kept in the parameter's state, not in deviceKind or value as the bindings are.
    QCOMPARE(h->model().rays[0].function.parameters[autoExhaust].state, std::uint8_t(panel::FLAG_ON));
    QCOMPARE(SimulatorHarness::Row(*dialog, "parameterList", autoExhaust)->text(1), QStringLiteral("флаг \"Установлен\""));
  }
};

}  // namespace t16::test

// The moc include below has to stay: the class with Q_OBJECT is declared in a .cpp, so its
// meta-object code is compiled only by being included here.
T16_APP_TEST_MAIN(t16::test::TestSystemConfigDialog)
#include "test_system_config_dialog.moc"
