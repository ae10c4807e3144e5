// The system side of the dialog seam, driven on the offscreen platform: the
// code file gets ".dat" when the name is typed without it, and the font
// dialog offers no effects.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>

#include "tests/app/app_test_support.h"
#include "dialogs/dialogs.h"
#include "app/main_window.h"
#include "app/translations.h"

using namespace t16;

namespace {

// Runs the system dialogs for real and operates them from inside. Each dialog call blocks in its
// own event loop, so a test first arms a zero-delay timer, whose callback runs once that loop is
// turning, finds the active modal widget, inspects it and closes it. The callback leaves what it
// saw in local variables, which are compared after the blocking call has returned. The lookup
// yields null when no modal dialog is open or when it is of another type.
template <typename Dialog>
Dialog* ActiveDialog() {
  return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // The default suffix is added only to a name without one: panel becomes panel.dat, while
  // panel.bin is kept.
  void codeFileGetsItsExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("no extension") << "panel" << "panel.dat";
    QTest::newRow("an extension of its own") << "panel.bin" << "panel.bin";
  }
  void codeFileGetsItsExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    SystemDialogs dialogs;
    FileDialogRequest request{QStringLiteral("Сохранить файл кода как"), dir.path(), QStringLiteral("code"),
                              QStringLiteral("Файлы кода (*.dat);;Все файлы (*)"), QStringLiteral("dat")};
    QString proposed;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = ActiveDialog<QFileDialog>();
      QVERIFY(dialog);
      // This is the object name inside Qt's own file dialog, so the test depends on Qt drawing the
      // dialog and not the system.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name);
      // The proposed name has to be read before the next line overwrites it.
      proposed = name->text();
      name->setText(typed);
      // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the file
      // dialog's own version still runs and completes the name.
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    QCOMPARE(dialogs.SaveFileName(nullptr, request), dir.filePath(chosen));
    QCOMPARE(proposed, QStringLiteral("code"));
  }

  void fontDialogOffersNoEffects() {
    SystemDialogs dialogs;
    QFont initial(QStringLiteral("DejaVu Sans Mono"));
    initial.setPointSize(12);
    // Stays -1 if the callback never reaches the dialog, so a 0 at the end means that the check
    // boxes were really looked at.
    int visibleBoxes = -1;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = ActiveDialog<QFontDialog>();
      QVERIFY(dialog);
      visibleBoxes = 0;
      // isVisibleTo asks whether a box would show within the dialog, so the answer does not depend
      // on the dialog itself being on screen yet.
      for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) visibleBoxes += box->isVisibleTo(dialog) ? 1 : 0;
      dialog->accept();
    });
    const std::optional<QFont> font = dialogs.ChooseFont(nullptr, initial);
    QCOMPARE(visibleBoxes, 0);
    QVERIFY(font.has_value());
    // Nothing was changed in the dialog, so accepting it must return the initial font, which can
    // be checked only where fonts exist.
    if (test::PlatformHasFonts()) {
      QCOMPARE(font->family(), QStringLiteral("DejaVu Sans Mono"));
      QCOMPARE(font->pointSize(), 12);
    }

    // A rejected dialog must give no font at all, not the initial one.
    QTimer::singleShot(0, this, [] { ActiveDialog<QFontDialog>()->reject(); });
    QVERIFY(!dialogs.ChooseFont(nullptr, initial).has_value());
  }

  // The dialog lists only families the system holds fonts of, and opens on
  // the application's own font without a lookup of a style that does not
  // exist (under Wine the dialogs' "MS Shell Dlg" has none: on Windows' own
  // platform, app.test_dialogs.windows_platform, this crashed).
  void theFontDialogListsOnlyFamiliesThatExist() {
    SystemDialogs dialogs;
    QStringList listed;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = ActiveDialog<QFontDialog>();
      QVERIFY(dialog);
      const QList<QListView*> lists = dialog->findChildren<QListView*>();
      QVERIFY(!lists.isEmpty());
      auto* families = qobject_cast<QStringListModel*>(lists.constFirst()->model());  // families, styles, sizes
      QVERIFY(families);
      listed = families->stringList();
      dialog->accept();
    });
    QVERIFY(dialogs.ChooseFont(nullptr, QApplication::font()).has_value());
    QCOMPARE(listed.isEmpty(), !test::PlatformHasFonts());
    for (const QString& family : listed) QVERIFY2(!QFontDatabase::styles(family).isEmpty(), qPrintable(family));
  }

  // Qt's standard buttons speak the system's language, Russian when Qt has
  // no translation for it; the box is the application's own.
  void standardButtonsTranslated_data() {
    // The expected texts are in the order Yes, No, Cancel, the order in which the test asks for
    // the buttons, whatever their places in the box.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("buttons");
    const QStringList russian{"Да", "Нет", "Отмена"};
    QTest::newRow("C locale") << "C" << russian;
    QTest::newRow("Russian") << "ru_RU" << russian;
    QTest::newRow("no translation") << "kk_KZ" << russian;
#ifdef Q_OS_WIN
    // The Windows program carries Qt's Russian texts alone: German is "no translation" there.
    QTest::newRow("German") << "de_DE" << russian;
#else
    QTest::newRow("German") << "de_DE" << QStringList{"Ja", "Nein", "Abbrechen"};
#endif
  }
  void standardButtonsTranslated() {
    QFETCH(QString, locale);
    QFETCH(QStringList, buttons);
    QTranslator* translator = InstallQtTranslations(QLocale(locale));
    QVERIFY2(translator, "Qt's translations are not installed");
    QStringList shown;
    QTimer::singleShot(0, this, [&] {
      auto* box = ActiveDialog<QMessageBox>();
      QVERIFY(box);
      for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        // The button text carries an ampersand that marks its shortcut key: "&Yes" is compared as
        // "Yes".
        shown << box->button(button)->text().remove(u'&');
      }
      box->button(QMessageBox::No)->click();
    });
    const BoxAnswer answer = SystemDialogs().Message(nullptr, QString::fromUtf8(kApplicationTitle),
                                                     QStringLiteral("Сохранить изменения в Config?"),
                                                     BoxIcon::Warning, BoxButtons::YesNoCancel);
    // The translator is removed and deleted before the comparisons, since a failed one leaves the
    // function and the next row would run with this language still installed.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QCOMPARE(answer, BoxAnswer::No);
    QCOMPARE(shown, buttons);
  }

  void messageBoxAnswers() {
    SystemDialogs dialogs;
    QString caption;
    QString text;
    QTimer::singleShot(0, this, [&] {
      auto* box = ActiveDialog<QMessageBox>();
      QVERIFY(box);
      caption = box->windowTitle();
      text = box->text();
      box->button(QMessageBox::Cancel)->click();
    });
    // Choosing Cancel shows that the clicked button is passed on, as OK would be the usual
    // default. The empty caption must reach the box unchanged.
    QCOMPARE(dialogs.Message(nullptr, QString(), QStringLiteral("Выйти из программы?"), BoxIcon::Question,
                             BoxButtons::OkCancel),
             BoxAnswer::Cancel);
    QCOMPARE(text, QStringLiteral("Выйти из программы?"));
    QCOMPARE(caption, QString());
  }
};

T16_APP_TEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
