// The settings' read rules, what OK writes, the font descriptions, and the
// records that the font dialog and the two panes exchange.
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>

#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include "app/app_settings.h"
#include "app/recent_files.h"
#include "tests/app/app_test_support.h"
#include "app/main_window.h"

using namespace t16;

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test and every data row, so a value stored by one row can't leak into the
  // next. The "missing" rows and freshInstallation depend on this empty store.
  void init() { QSettings().clear(); }

  // The names the File menu lists; a folder is spelled as the system spells it.
  void recentFileNames_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("names differ") << QStringList{"/home/u/objects/guarded_zone.t16", "/srv/lobby.t16"}
                                  << QStringList{"guarded_zone.t16", "lobby.t16"};
    QTest::newRow("two alike get their folders")
        << QStringList{"/a/school/zone.t16", "/b/shop/zone.t16", "/c/lobby.t16"}
#ifdef Q_OS_WIN
        << QStringList{"school\\zone.t16", "shop\\zone.t16", "lobby.t16"};
#else
        << QStringList{"school/zone.t16", "shop/zone.t16", "lobby.t16"};
#endif
    QTest::newRow("an ampersand is no mnemonic") << QStringList{"/x/R&D.t16"} << QStringList{"R&&D.t16"};
    QTest::newRow("a long name loses its middle")
        << QStringList{"/x/" + QString(50, u'a') + QString(50, u'b') + ".t16"}
        << QStringList{QString(29, u'a') + u'…' + QString(26, u'b') + ".t16"};
  }
  void recentFileNames() {
    QFETCH(QStringList, paths);
    QFETCH(QStringList, names);
    QCOMPARE(RecentFileNames(paths), names);
  }

  // A settings file that is not a regular file is set aside before the
  // first QSettings opens it: the real program starts, says so, and leaves
  // the file as it was. A FIFO would hold it in open() for ever.
  void anUnusableSettingsFileIsSetAside_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo");
    QTest::newRow("the application's file a FIFO") << "Virel/t16-configurator.conf" << true;
    QTest::newRow("the organisation's file a folder") << "Virel.conf" << false;
  }
  void anUnusableSettingsFileIsSetAside() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the settings in the registry");
#else
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    QTemporaryDir home;
    const QString path = home.filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (fifo) {
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
      QVERIFY(QDir().mkdir(path));
    }
    QCOMPARE(UnusableSettingsFile().isEmpty(), true);  // this test's own settings are files
    const QString script = home.filePath("script.txt"), report = home.filePath("report.txt");
    test::WriteBytes(script, ("report " + report + "\nquit\n").toUtf8());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(T16_CONFIGURATOR_PATH), {QStringLiteral("--drive"), script});
    const bool ended = program.waitForFinished(60000);
    if (!ended) program.kill();
    QVERIFY2(ended, "the program did not start within a minute");
    QCOMPARE(program.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(test::ReadBytes(report)).split(u'\n');
    QCOMPARE(lines.value(0), "box: " + UnusableSettingsMessage(path).replace(u'\n', u' '));
    QCOMPARE(lines.value(1), QStringLiteral("quit"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
#endif
  }

  // Sizes 7 to 30 inclusive are accepted and negated, so a stored 7 gives -7. Anything else falls
  // back to 10 points rather than to the nearest limit: 31 gives -10, not -30.
  void sizeRule_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("height");
    for (const char* key : {"EditorFontSize", "MsgFontSize"}) {
      const QByteArray k(key);
      QTest::newRow((k + " missing").constData()) << QString(key) << QVariant() << -10;
      QTest::newRow((k + " 6").constData()) << QString(key) << QVariant(6) << -10;
      QTest::newRow((k + " 7").constData()) << QString(key) << QVariant(7) << -7;
      QTest::newRow((k + " 30").constData()) << QString(key) << QVariant(30) << -30;
      QTest::newRow((k + " 31").constData()) << QString(key) << QVariant(31) << -10;
      QTest::newRow((k + " 0").constData()) << QString(key) << QVariant(0) << -10;
      QTest::newRow((k + " negative").constData()) << QString(key) << QVariant(-12) << -10;
      // Text that is no number must end at the default too, just as 0 does.
      QTest::newRow((k + " text").constData()) << QString(key) << QVariant(QStringLiteral("large")) << -10;
    }
  }
  void sizeRule() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, height);
    QSettings settings;
    // An invalid QVariant marks the "missing" rows: nothing is written, so the key is really
    // absent.
    if (stored.isValid()) settings.setValue(QStringLiteral("Settings/") + key, stored);
    const AppSettings values = ReadSettings(settings);
    // The first letter of the key picks the font under test: E for the editor, anything else for
    // the messages.
    const LogFont& font = key.startsWith(u'E') ? values.editorFont : values.messageFont;
    const LogFont& other = key.startsWith(u'E') ? values.messageFont : values.editorFont;
    QCOMPARE(font.lfHeight, height);
    // The font whose key was not written must keep its default, which shows that the two sizes are
    // read independently.
    QCOMPARE(other.lfHeight, -10);
  }

  void freshInstallation() {
    QSettings settings;
    const AppSettings values = ReadSettings(settings);
    for (const LogFont& font : {values.editorFont, values.messageFont}) {
      QCOMPARE(font.lfFaceName, QStringLiteral("Courier"));
      QCOMPARE(font.lfHeight, -10);
      QCOMPARE(font.lfCharSet, 204);
      QCOMPARE(font.lfPitchAndFamily, 1);
      QCOMPARE(font.lfWeight, 0);
      QVERIFY(!font.lfItalic && !font.lfUnderline && !font.lfStrikeOut);
    }
    QCOMPARE(values.openLastSaved, false);
    QCOMPARE(values.verifyWrite, false);
  }

  void storedValuesAreRead() {
    QSettings settings;
    settings.setValue("Settings/EditorFontName", "Liberation Mono");
    // 0x1CC is 460; dropping the high byte leaves 204, or 0xCC.
    settings.setValue("Settings/EditorFontCharset", 0x1CC);  // only the low byte counts
    settings.setValue("Settings/MsgFontName", "DejaVu Sans");
    // Zero is a valid stored charset and must not be mistaken for a missing one, which would give
    // 204.
    settings.setValue("Settings/MsgFontCharset", 0);
    // A nonzero number other than 1 also reads as true.
    settings.setValue("Settings/OpenLastSaved", 7);
    const AppSettings values = ReadSettings(settings);
    QCOMPARE(values.editorFont.lfFaceName, QStringLiteral("Liberation Mono"));
    QCOMPARE(values.editorFont.lfCharSet, 0xCC);
    QCOMPARE(values.messageFont.lfFaceName, QStringLiteral("DejaVu Sans"));
    QCOMPARE(values.messageFont.lfCharSet, 0);
    QCOMPARE(values.openLastSaved, true);
  }

  // OK writes every value, changed or not: the seven under "Settings", the
  // check of a write by reading under "Link".
  void writeStoresAllSeven() {
    QSettings settings;
    AppSettings values = ReadSettings(settings);
    values.editorFont.lfHeight = -36;
    values.messageFont.lfFaceName = QStringLiteral("DejaVu Sans");
    values.messageFont.lfWeight = 700;
    values.openLastSaved = true;
    values.verifyWrite = true;
    WriteSettings(settings, values);
    values.liveCheck = false;
    WriteSettings(settings, values);
    QCOMPARE(settings.childGroups(), (QStringList{"Editor", "Link", "Settings"}));
    QCOMPARE(settings.value("Link/VerifyWrite").toBool(), true);
    QCOMPARE(settings.value("Editor/LiveCheck").toBool(), false);
    settings.beginGroup("Settings");
    QStringList keys = settings.childKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"EditorFontCharset", "EditorFontName", "EditorFontSize", "MsgFontCharset",
                                "MsgFontName", "MsgFontSize", "OpenLastSaved"}));
    QCOMPARE(settings.value("EditorFontSize").toInt(), 36);
    QCOMPARE(settings.value("EditorFontName").toString(), QStringLiteral("Courier"));
    QCOMPARE(settings.value("EditorFontCharset").toInt(), 204);
    QCOMPARE(settings.value("MsgFontSize").toInt(), 10);
    QCOMPARE(settings.value("MsgFontName").toString(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(settings.value("OpenLastSaved").toInt(), 1);
    settings.endGroup();
    // The weight is not stored, and 36 points do not survive the next start.
    const AppSettings reread = ReadSettings(settings);
    QCOMPARE(reread.editorFont.lfHeight, -10);
    QCOMPARE(reread.messageFont.lfWeight, 0);
    QCOMPARE(reread.verifyWrite, true);
  }

  void description_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("description");
    QTest::newRow("any weight") << "DejaVu Sans" << 10 << 0 << "DejaVu Sans, 10";
    QTest::newRow("normal") << "DejaVu Sans" << 10 << 400 << "DejaVu Sans, 10";
    QTest::newRow("just above normal") << "DejaVu Sans" << 12 << 401 << "DejaVu Sans, 12, полужирный";
    QTest::newRow("bold") << "DejaVu Sans Mono" << 36 << 700 << "DejaVu Sans Mono, 36, полужирный";
  }
  void description() {
    QFETCH(QString, face);
    QFETCH(int, points);
    QFETCH(int, weight);
    QFETCH(QString, description);
    LogFont font;
    font.lfFaceName = face;
    font.lfHeight = -points;
    font.lfWeight = weight;
    QCOMPARE(FontDescription(font), description);
  }

  // What the font dialog returns reaches the message pane whole; the editor
  // takes face and size only.
  void fontDialogRecord() {
    LogFont base;
    // QFont has no charset, so the record has to take it from this base.
    base.lfCharSet = 204;
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    chosen.setItalic(true);
    const LogFont record = FromQFont(chosen, base);
    QCOMPARE(record.lfFaceName, QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(record.lfHeight, -14);
    QCOMPARE(record.lfWeight, 700);
    QCOMPARE(record.lfItalic, true);
    QCOMPARE(record.lfCharSet, 204);

    // The way back from the record must keep size, bold and italic, or the message pane would
    // differ from the choice made in the dialog.
    const QFont message = ToQFont(record);
    QCOMPARE(message.pointSize(), 14);
    QCOMPARE(message.bold(), true);
    QCOMPARE(message.italic(), true);
    const QFont editor = ToEditorQFont(record);
    QCOMPARE(editor.family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(editor.pointSize(), 14);
    QCOMPARE(editor.bold(), false);
    QCOMPARE(editor.italic(), false);
  }

  // A fixed-pitch record whose family the system lacks, or draws in a
  // proportional family, is drawn in an installed fixed-pitch one, by Qt's
  // own test; an installed family is drawn as chosen. The Options dialog's
  // description names the family drawn.
  void aRecordIsDrawnInAFamilyThatExists_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<QString>("drawnAs");  // empty: any fixed-pitch family
    QTest::newRow("a fresh installation's Courier") << "Courier" << 1 << "";
    QTest::newRow("a family not installed") << "Нет такого шрифта" << 1 << "";
    QTest::newRow("an installed fixed-pitch family") << "DejaVu Sans Mono" << 1 << "DejaVu Sans Mono";
    QTest::newRow("a proportional family chosen") << "DejaVu Sans" << 0 << "DejaVu Sans";
    QTest::newRow("the same, read back from the settings") << "DejaVu Sans" << 1 << "DejaVu Sans";
  }
  void aRecordIsDrawnInAFamilyThatExists() {
    QFETCH(QString, face);
    QFETCH(int, pitch);
    QFETCH(QString, drawnAs);
    if (!test::PlatformHasFonts()) QSKIP("this platform has no fonts");
    LogFont record;
    record.lfFaceName = face;
    record.lfHeight = -10;
    record.lfPitchAndFamily = pitch;
    const QFontInfo editor(ToEditorQFont(record)), pane(ToQFont(record));
    QCOMPARE(pane.family(), editor.family());
    if (drawnAs.isEmpty()) {
      QVERIFY2(editor.fixedPitch(), qPrintable(editor.family()));
      QVERIFY(QFontDatabase::hasFamily(editor.family()));
    } else {
      QCOMPARE(editor.family(), drawnAs);
    }
    QCOMPARE(FontDescription(record), editor.family() + ", 10");
  }

  // Fields draw their text in the interface font the application starts with:
  // the text's pixels are what a field with the text shows over the same
  // field empty (frame and background alike).
  void fieldsDrawTheirTextInTheInterfaceFont_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a line edit") << "edit";
    QTest::newRow("a read-only line edit") << "read-only";
    QTest::newRow("a spin box") << "spin";
  }
  void fieldsDrawTheirTextInTheInterfaceFont() {
    QFETCH(QString, kind);
    if (!test::PlatformHasFonts()) QSKIP("this platform has no fonts");
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    UseDrawableInterfaceFont();
    const auto drawn = [&](bool withText) {
      std::unique_ptr<QWidget> field;
      if (kind == u"spin") {
        auto spin = std::make_unique<QSpinBox>();
        spin->setRange(0, 99999);
        spin->setSpecialValueText(withText ? QString() : QStringLiteral(" "));
        spin->setValue(withText ? 12345 : 0);
        field = std::move(spin);
      } else {
        auto edit = std::make_unique<QLineEdit>(withText ? QStringLiteral("Проверка 12345") : QString());
        edit->setReadOnly(kind == u"read-only");
        field = std::move(edit);
      }
      field->resize(160, field->sizeHint().height());
      return field->grab().toImage();
    };
    const QImage empty = drawn(false), full = drawn(true);
    QCOMPARE(full.size(), empty.size());
    int textPixels = 0;
    for (int y = 0; y < full.height(); ++y) {
      for (int x = 0; x < full.width(); ++x) textPixels += full.pixel(x, y) != empty.pixel(x, y);
    }
    QVERIFY2(textPixels >= 40, qPrintable(QStringLiteral("%1 pixels of text in %2").arg(textPixels).arg(QFontInfo(QApplication::font()).family())));
  }

  // Where "Courier" is not installed the system's fixed-pitch family stands in.
  void courierIsFixedPitch() {
    LogFont courier;
    courier.lfFaceName = QStringLiteral("Courier");
    courier.lfHeight = -10;
    courier.lfPitchAndFamily = 1;
    const QFontMetrics metrics(ToEditorQFont(courier));
    // A narrow and a wide letter have equal advances only in a fixed-pitch font.
    QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    // Cyrillic is checked as well, since its glyphs could come from a different font with other
    // widths.
    QCOMPARE(metrics.horizontalAdvance(u'ж'), metrics.horizontalAdvance(u'.'));
    // QFontInfo describes the font actually matched, whose size may differ from the one requested,
    // so the expected value comes from a helper instead of a plain 10.
    QCOMPARE(QFontInfo(ToEditorQFont(courier)).pointSize(), test::ReportedPointSize(ToEditorQFont(courier), 10));
  }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file, and
// it must come after the class.
T16_APP_TEST_MAIN(SettingsTest)
#include "test_settings.moc"
