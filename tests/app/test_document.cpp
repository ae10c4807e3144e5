// Source files keep their code page and line endings byte for byte outside
// the edit; a character Windows-1251 cannot hold is refused with the file
// left as it was.
#include <sys/stat.h>

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>

#include "app_test_support.h"
#include "document.h"
#include "editor_view.h"
#include "file_size_limit.h"
#include "main_window.h"

using namespace t16;
using namespace t16::test;

namespace {

// Windows-1251 bytes of a small program, also a no-break space (0xA0) and
// the letters Ё and ё that code pages tend to lose.
QByteArray Program(const char* ending) {
  QByteArray text = Cp1251("ФЛАГ Тревога;\x01//Ёлка ё\xC2\xA0\x01"
                           "функция Зона(ШЛЕЙФ ш)\x01{\x01}");
  text.replace('\x01', ending);
  return text;
}

}  // namespace

class DocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    dialogs_ = std::make_unique<ScriptedDialogs>();
    window_ = std::make_unique<MainWindow>(*dialogs_, ReportingStages());
  }
  void cleanup() { window_.reset(); }

  void decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ending");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "a\nb\n" << int(LineEnding::CrLf);
    QTest::newRow("LF") << QByteArray("a\nb") << "a\nb" << int(LineEnding::Lf);
    QTest::newRow("CR") << QByteArray("a\rb\r") << "a\nb\n" << int(LineEnding::Cr);
    QTest::newRow("one line: CR LF as a new file") << QByteArray("a") << "a" << int(LineEnding::CrLf);
    QTest::newRow("empty") << QByteArray() << "" << int(LineEnding::CrLf);
    QTest::newRow("Cyrillic") << Cp1251("ЕСЛИ ё") << "ЕСЛИ ё" << int(LineEnding::CrLf);
  }
  void decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, ending);
    const SourceText source = DecodeSource(bytes);
    QCOMPARE(source.text, text);
    QCOMPARE(int(source.ending), ending);
  }

  // Opened, edited in its second line, saved: only the edit differs.
  void editKeepsTheRest_data() {
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
  }
  void editKeepsTheRest() {
    QFETCH(QByteArray, ending);
    const QString path = dir_->filePath("zone.t16");
    const QByteArray original = Program(ending.constData());
    WriteBytes(path, original);
    QVERIFY(window_->LoadDocument(path));
    QVERIFY(!window_->editor()->document()->isModified());

    QTextCursor cursor(window_->editor()->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral(" Я"));
    QVERIFY(window_->SaveDocument());

    QByteArray expected = original;
    const qsizetype lineEnd = expected.indexOf(ending, expected.indexOf(ending) + 1);
    expected.insert(lineEnd, Cp1251(" Я"));
    QCOMPARE(ReadBytes(path), expected);
    QVERIFY(!window_->editor()->document()->isModified());
    QVERIFY(dialogs_->boxes.empty());
  }

  void newDocumentIsWrittenWithCrLf() {
    window_->editor()->setPlainText(QStringLiteral("ФЛАГ а;\nФЛАГ б;\n"));
    const QString path = dir_->filePath("new.t16");
    dialogs_->fileNames.push_back(path);
    QVERIFY(window_->SaveDocumentAs());
    QCOMPARE(ReadBytes(path), Cp1251("ФЛАГ а;\r\nФЛАГ б;\r\n"));
    QCOMPARE(dialogs_->fileRequests.at(0).fileName, QStringLiteral("Config"));
    QCOMPARE(dialogs_->fileRequests.at(0).defaultSuffix, QStringLiteral("t16"));
    QCOMPARE(dialogs_->fileRequests.at(0).filter, QStringLiteral("Config Files (*.t16);;Все файлы (*)"));
    QCOMPARE(window_->document().path(), path);
    QCOMPARE(window_->windowTitle(), QStringLiteral("new.t16[*] — Конфигуратор Т16"));
  }

  void unencodableCharacterIsRefused() {
    const QString path = dir_->filePath("zone.t16");
    const QByteArray original = Program("\r\n");
    WriteBytes(path, original);
    QVERIFY(window_->LoadDocument(path));
    QTextCursor cursor(window_->editor()->document()->findBlockByNumber(2));
    cursor.insertText(QStringLiteral("✓"));
    QVERIFY(!window_->SaveDocument());

    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QCOMPARE(dialogs_->boxes[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(dialogs_->boxes[0].text,
             QStringLiteral("Символ «✓» (U+2713) в строке 3 нельзя записать в кодировке Windows-1251.\n"
                            "Файл не сохранен."));
    QCOMPARE(ReadBytes(path), original);
    QVERIFY(window_->editor()->document()->isModified());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"zone.t16"});
  }

  void characterOutsideTheBasicPlaneIsNamedWhole() {
    const std::optional<UnencodableCharacter> found = FindUnencodable(QStringLiteral("а\nб\n\U0001F600"));
    QVERIFY(found.has_value());
    QCOMPARE(found->character, QStringLiteral("\U0001F600"));
    QCOMPARE(found->line, 3);
    QVERIFY(!FindUnencodable(QStringLiteral("Ёё №€ «»")).has_value());
  }

  // A write that fails half-way, as on a full disk (a file-size limit stops
  // root too): the file on disk stays as it was, and no temporary is left.
  void failedSaveKeepsTheFile() {
    const QString path = dir_->filePath("zone.t16");
    WriteBytes(path, Program("\r\n"));
    QVERIFY(window_->LoadDocument(path));
    window_->editor()->appendPlainText(QStringLiteral("ФЛАГ в;"));
    bool saved = true;
    {
      const testing::FileSizeLimit limit(16);
      QVERIFY(limit.active());
      saved = window_->SaveDocument();
    }
    QVERIFY(!saved);
    QCOMPARE(ReadBytes(path), Program("\r\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("zone.t16")});
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QVERIFY(dialogs_->boxes[0].text.startsWith(QStringLiteral("Не удалось сохранить файл ")));
  }

  // A file the user may not write is not replaced behind his back: the
  // save is refused as a write into it would be, and the file stays.
  void readOnlyFileIsNotReplaced() {
    if (RunningAsRoot()) QSKIP("root writes read-only files");
    const QString path = dir_->filePath("zone.t16");
    WriteBytes(path, Program("\r\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    QVERIFY(window_->LoadDocument(path));
    window_->editor()->appendPlainText(QStringLiteral("ФЛАГ в;"));
    QVERIFY(!window_->SaveDocument());
    QCOMPARE(ReadBytes(path), Program("\r\n"));
    QCOMPARE(QFile::permissions(path), permissions);
    QVERIFY(window_->editor()->document()->isModified());
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QCOMPARE(dialogs_->boxes[0].text,
             QStringLiteral("Не удалось сохранить файл %1.\nPermission denied").arg(QDir::toNativeSeparators(path)));
  }

  // Opened through a link, the file saved is the one the link points to;
  // the link stays a link.
  void savedThroughALink() {
    const QString target = dir_->filePath("zone.t16");
    const QString link = dir_->filePath("link.t16");
    WriteBytes(target, Program("\r\n"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(window_->LoadDocument(link));
    QTextCursor cursor(window_->editor()->document());
    cursor.insertText(QStringLiteral("Я"));
    QVERIFY(window_->SaveDocument());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), Cp1251("Я") + Program("\r\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::System), (QStringList{"link.t16", "zone.t16"}));
  }

  // A pipe would be read until its writer ends, which may be never.
  void unreadableFileIsReported_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("folder") << "folder";
  }
  void unreadableFileIsReported() {
    QFETCH(QString, kind);
    const QString path = dir_->filePath(kind + ".t16");
    if (kind == "pipe") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == "folder") QVERIFY(QDir().mkdir(path));
    QVERIFY(!window_->LoadDocument(path));
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QVERIFY(dialogs_->boxes[0].text.startsWith(QStringLiteral("Не удается открыть файл ") + path));
    QVERIFY(window_->document().path().isEmpty());
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<MainWindow> window_;
};

T16_APP_TEST_MAIN(DocumentTest)
#include "test_document.moc"
