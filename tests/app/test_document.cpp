// Source files keep their code page and line endings byte for byte outside
// the edit; a character Windows-1251 cannot hold is refused with the file
// left as it was.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>

#include "tests/app/app_test_support.h"
#include "app/document.h"
#include "app/editor_view.h"
#include "tests/support/file_size_limit.h"
#include "app/main_window.h"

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
    window_ = std::make_unique<MainWindow>(*dialogs_);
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

  // Opened and saved unedited, a file comes back byte for byte: also the
  // byte Windows-1251 leaves undefined, and a mix of line endings.
  void unusualBytesSurviveOpenAndSave_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("undefined byte 0x98") << Cp1251("ФЛАГ а;\r\n//\x01 ё\r\n").replace('\x01', '\x98')
                                         << QStringLiteral("ФЛАГ а;\n//\uFFFD ё\n");
    QTest::newRow("0x98 at the ends of the file") << QByteArray("\x98\r\n\x98\x98")
                                                  << QStringLiteral("\uFFFD\n\uFFFD\uFFFD");
    QTest::newRow("CR LF, LF and CR mixed") << QByteArray("a\r\nb\nc\rd\r\n") << QStringLiteral("a\nb\nc\nd\n");
    QTest::newRow("LF first, no final break") << QByteArray("a\nb\r\n\r\nc") << QStringLiteral("a\nb\n\nc");
    QTest::newRow("CR then LF apart") << QByteArray("a\r\rb\n\nc") << QStringLiteral("a\n\nb\n\nc");
  }
  void unusualBytesSurviveOpenAndSave() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString path = dir_->filePath("zone.t16");
    WriteBytes(path, bytes);
    QVERIFY(window_->LoadDocument(path));
    QCOMPARE(window_->editor()->toPlainText(), shown);
    window_->editor()->document()->setModified(true);
    QVERIFY(window_->SaveDocument());
    QCOMPARE(ReadBytes(path), bytes);
    QVERIFY(dialogs_->boxes.empty());
  }

  // In a file of mixed endings, a line typed in takes the first line's
  // ending; the lines around it keep their own.
  void mixedEndingsFollowTheirLines() {
    const QString path = dir_->filePath("zone.t16");
    WriteBytes(path, QByteArray("a\r\nb\nc\rd"));
    QVERIFY(window_->LoadDocument(path));
    QTextCursor cursor(window_->editor()->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral("\nnew"));  // under b
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\ne"));
    QVERIFY(window_->SaveDocument());
    QCOMPARE(ReadBytes(path), QByteArray("a\r\nb\nnew\r\nc\rd\r\ne"));
    QVERIFY(dialogs_->boxes.empty());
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
    QCOMPARE(dialogs_->fileRequests.at(0).filter, QStringLiteral("Файлы конфигурации (*.t16);;Все файлы (*)"));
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
    if (!testing::FileSizeLimit::kAvailable) QSKIP("Windows limits no process's file sizes");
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

  // A file without write permission is replaced only when the user says
  // so, also for root, who could write it anyway.
  void readOnlyFileAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(BoxAnswer::No);
    QTest::newRow("Yes") << int(BoxAnswer::Yes);
  }
  void readOnlyFileAsksFirst() {
    QFETCH(int, answer);
    const QString path = dir_->filePath("zone.t16");
    WriteBytes(path, Program("\r\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    QVERIFY(window_->LoadDocument(path));
    window_->editor()->appendPlainText(QStringLiteral("ФЛАГ в;"));
    dialogs_->answers.push_back(BoxAnswer(answer));
    const bool saved = window_->SaveDocument();

    QVERIFY(!dialogs_->boxes.empty());
    QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Файл только для чтения. Заменить?"));
    QCOMPARE(dialogs_->boxes[0].buttons, BoxButtons::YesNo);
    QCOMPARE(QFile::permissions(path), permissions);
    const bool replaces = BoxAnswer(answer) == BoxAnswer::Yes && RunningAsRoot();
    QCOMPARE(saved, replaces);
    QCOMPARE(window_->editor()->document()->isModified(), !replaces);
    QCOMPARE(ReadBytes(path), replaces ? Program("\r\n") + Cp1251("\r\nФЛАГ в;") : Program("\r\n"));
    if (BoxAnswer(answer) == BoxAnswer::No) {
      QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    } else if (!replaces) {
      // Anybody else meets the system's refusal, and the file stays.
      QCOMPARE(dialogs_->boxes.size(), std::size_t(2));
      QCOMPARE(dialogs_->boxes[1].text, QStringLiteral("Не удалось сохранить файл %1.\nPermission denied")
                                            .arg(QDir::toNativeSeparators(path)));
    }
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"zone.t16"});
  }

  // Opened through a link, the file saved is the one the link points to;
  // the link stays a link.
  void savedThroughALink() {
    const QString target = dir_->filePath("zone.t16");
    const QString link = dir_->filePath("link.t16");
    WriteBytes(target, Program("\r\n"));
#ifdef Q_OS_WIN
    QSKIP("a link made on Windows is a shortcut, which the system does not follow");
#endif
    QVERIFY(QFile::link(target, link));
    QVERIFY(window_->LoadDocument(link));
    QTextCursor cursor(window_->editor()->document());
    cursor.insertText(QStringLiteral("Я"));
    QVERIFY(window_->SaveDocument());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), Cp1251("Я") + Program("\r\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::System), (QStringList{"link.t16", "zone.t16"}));
  }

  // A pipe would be read until its writer ends, which may be never; a file
  // of hundreds of megabytes would stop the editor: both are refused at once
  // with the reason, and the document stays as it was.
  void unreadableFileIsReported_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "Файл не найден.";
    QTest::newRow("pipe") << "pipe" << "это не файл";
    QTest::newRow("folder") << "folder" << "это не файл";
    QTest::newRow("past the size limit") << "huge"
                                         << "Размер файла 4194305 байт, а открываются файлы не больше 4 МБ.";
  }
  void unreadableFileIsReported() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = dir_->filePath(kind + ".t16");
#ifdef _WIN32
    if (kind == "pipe") QSKIP("Windows keeps no pipes in its folders");
#else
    if (kind == "pipe") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    if (kind == "folder") QVERIFY(QDir().mkdir(path));
    if (kind == "huge") {
      QFile huge(path);
      QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(kMaxSourceFileBytes) + 1));
    }
    QVERIFY(!window_->LoadDocument(path));
    dialogs_->VerifyOnlyBox(QStringLiteral("Конфигуратор Т16"),
                            QStringLiteral("Не удается открыть файл %1.\n%2").arg(QDir::toNativeSeparators(path), reason), BoxIcon::Warning);
    QVERIFY(window_->document().path().isEmpty());
    QVERIFY(window_->editor()->toPlainText().isEmpty());
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<MainWindow> window_;
};

T16_APP_TEST_MAIN(DocumentTest)
#include "test_document.moc"
