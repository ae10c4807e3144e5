// The settings' read rules, what OK writes, the font descriptions, and the
// records that the font dialog and the two panes exchange.
#include <QSettings>

#include "app/app_settings.h"
#include "app/recent_files.h"
#include "tests/app/app_test_support.h"
#include "app/main_window.h"

using namespace t16;

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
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
      QTest::newRow((k + " text").constData()) << QString(key) << QVariant(QStringLiteral("large")) << -10;
    }
  }
  void sizeRule() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, height);
    QSettings settings;
    if (stored.isValid()) settings.setValue(QStringLiteral("Settings/") + key, stored);
    const AppSettings values = ReadSettings(settings);
    const LogFont& font = key.startsWith(u'E') ? values.editorFont : values.messageFont;
    const LogFont& other = key.startsWith(u'E') ? values.messageFont : values.editorFont;
    QCOMPARE(font.lfHeight, height);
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
    settings.setValue("Settings/EditorFontCharset", 0x1CC);  // only the low byte counts
    settings.setValue("Settings/MsgFontName", "DejaVu Sans");
    settings.setValue("Settings/MsgFontCharset", 0);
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
    QTest::newRow("any weight") << "Courier" << 10 << 0 << "Courier, 10";
    QTest::newRow("normal") << "Courier" << 10 << 400 << "Courier, 10";
    QTest::newRow("just above normal") << "Courier" << 12 << 401 << "Courier, 12, полужирный";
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

  // Where "Courier" is not installed the system's fixed-pitch family stands in.
  void courierIsFixedPitch() {
    LogFont courier;
    courier.lfFaceName = QStringLiteral("Courier");
    courier.lfHeight = -10;
    courier.lfPitchAndFamily = 1;
    const QFontMetrics metrics(ToEditorQFont(courier));
    QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    QCOMPARE(metrics.horizontalAdvance(u'ж'), metrics.horizontalAdvance(u'.'));
    QCOMPARE(QFontInfo(ToEditorQFont(courier)).pointSize(), test::ReportedPointSize(ToEditorQFont(courier), 10));
  }
};

T16_APP_TEST_MAIN(SettingsTest)
#include "test_settings.moc"
