// Compile and Save code file as on the real window: an unsaved, a modified,
// an error-free and a failing document, the driver's status codes, and the
// code file holding exactly the image.
#include <QDir>
#include <QProcess>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextCursor>

#include <optional>
#include <string>

#include "tests/app/app_test_support.h"
#include "image/crc16.h"
#include "app/editor_view.h"
#include "tests/support/file_size_limit.h"
#include "image/image_layout.h"
#include "app/main_window.h"
#include "app/message_pane.h"

using namespace t16;
using namespace t16::test;

namespace {

QStringList Items(const MessagePane* pane) {
  QStringList items;
  for (int i = 0; i < pane->list()->count(); ++i) items << pane->list()->item(i)->text();
  return items;
}

// The text is joined as UTF-8 and converted as a whole, so the result is what the file holds on
// disk, not what the editor holds. The caller supplies the line ends in after, as CRLF.
QByteArray Program(const char* after) { return Cp1251((std::string(kOneLineProgram) + after).c_str()); }

// A path as the message pane spells it: with backslashes on Windows.
QString AsShown(QString path) {
#ifdef Q_OS_WIN
  path.replace(u'/', u'\\');
#endif
  return path;
}

const QString kErrorAtLine2 = QStringLiteral("2(error): элемент 'ERROR' не уместен");

}  // namespace

class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Replacing dir_ deletes the folder of the previous row, which cleanup has already freed of its
  // window. The files must exist before Start only by convention here: the window opens neither
  // until a test calls LoadDocument.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // A folder named as installers name them: the paths go through the
    // compiler, its messages and the jump back unharmed.
    folder_ = QDir(dir_->filePath(QStringLiteral("Объект №1")));
    QVERIFY(QDir().mkpath(folder_.path()));
    good_ = folder_.filePath("good.t16");
    bad_ = folder_.filePath("bad.t16");
    WriteBytes(good_, Program("\r\n"));
    WriteBytes(bad_, Program("\r\nERROR\r\n"));
    Start();
  }
  void cleanup() { window_.reset(); }

  // The command column holds QObject names that findChild looks up, so they must match the names
  // of the window's actions exactly.
  void unsavedDocumentIsRefused_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Compile") << "actionCompile";
    QTest::newRow("Save code file as") << "actionSaveCodeFile";
  }
  void unsavedDocumentIsRefused() {
    QFETCH(QString, command);
    window_->editor()->setPlainText(QStringLiteral("ФЛАГ а;"));
    // A marker row: if it is still there afterwards, the refused command did not clear the pane.
    window_->messagePane()->list()->addItem(QStringLiteral("earlier line"));
    window_->findChild<QAction*>(command)->trigger();
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QCOMPARE(dialogs_->boxes[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Файл текста\nне был сохранен"));
    QCOMPARE(dialogs_->boxes[0].icon, BoxIcon::Stop);
    QCOMPARE(dialogs_->boxes[0].buttons, BoxButtons::Ok);
    QVERIFY(dialogs_->fileRequests.empty());
    // Neither emptied nor shown, and nothing compiled.
    QCOMPARE(Items(window_->messagePane()), QStringList{"earlier line"});
    QVERIFY(!window_->messagePaneVisible());
    QCOMPARE(window_->compilerState().messages.counter(), 0);
    // The direct call reports the refusal as -1, without any status of the compiler. It comes last
    // so that nothing it does can alter the box count checked above.
    QCOMPARE(window_->CompileDocument(false), -1);
  }

  void compileByOutcome_data() {
    QTest::addColumn<bool>("failing");
    QTest::addColumn<bool>("unopened");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("error-free") << false << false << "Сообщение" << "Ошибок нет"
                                << QStringList{"", "Обрабатываемый файл %P...... ", "Препроцессор...... ",
                                               "Компилятор...... ", "...Компиляция файла успешно завершена."};
    QTest::newRow("errors: the pane, no box")
        << true << false << "" << ""
        << QStringList{"", "Обрабатываемый файл %P...... ", "Препроцессор...... ", "Компилятор...... ", "%P",
                       kErrorAtLine2, "     ", "...Компиляция файла не выполнена."};
    QTest::newRow("source not opened")
        << false << true << "Ошибка !!!" << "Не открылся основной файл"
        << QStringList{"", "Обрабатываемый файл %P...... ", "Препроцессор...... ", "%P",
                       "0(error): Preprocessor: ошибка открытия файла \"%P\"", "     "};
  }
  void compileByOutcome() {
    QFETCH(bool, failing);
    QFETCH(bool, unopened);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    const QString path = failing ? bad_ : good_;
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(window_->LoadDocument(path));
    window_->ShowMessagePane();
    window_->messagePane()->list()->addItem(QStringLiteral("earlier line"));

    {
      // Saved, and then not readable for the compiler.
      std::optional<UnreadableFile> unreadable;
      if (unopened) {
        unreadable.emplace(path);
        if (!unreadable->active()) QSKIP("the file cannot be made unreadable here");
      }
      window_->findChild<QAction*>("actionCompile")->trigger();
    }

    dialogs_->VerifyOnlyBox(caption, text, BoxIcon::Information);
    items.replaceInStrings("%P", AsShown(path));
    QCOMPARE(Items(window_->messagePane()), items);
    QVERIFY(window_->messagePaneVisible());
    QCOMPARE(window_->editor()->height(), 2 * window_->splitter()->height() / 3);
  }

  // The compiled file and the diagnostics' files are shown as the system
  // spells paths; a slash in a message's own words stays.
  void messagePaneShowsPathsAsTheSystemSpellsThem() {
    const QString source = QStringLiteral("C:/Users/Оператор/Объекты/zone.t16");
    const QString included = QStringLiteral("C:/Users/Оператор/Объекты/lib/inc.t16");
    MessageList messages;
    messages.AppendMessage(("Обрабатываемый файл " + source + "...... ").toStdString());
    messages.AppendDiagnostic({"ожидается ЛУЧ/ЗОНА", DiagnosticKind::kError, 4, included.toStdString()});
    window_->messagePane()->FillMessages(messages, source);
    QListWidget* list = window_->messagePane()->list();
    const QStringList shown{list->item(1)->text(), list->item(2)->text(), list->item(3)->text()};
#ifdef Q_OS_WIN
    const QStringList expected{QStringLiteral("Обрабатываемый файл C:\\Users\\Оператор\\Объекты\\zone.t16...... "),
                               QStringLiteral("C:\\Users\\Оператор\\Объекты\\lib\\inc.t16"),
                               QStringLiteral("4(error): ожидается ЛУЧ/ЗОНА")};
#else
    const QStringList expected{"Обрабатываемый файл " + source + "...... ", included,
                               QStringLiteral("4(error): ожидается ЛУЧ/ЗОНА")};
#endif
    QCOMPARE(shown, expected);
    QCOMPARE(list->item(2)->toolTip(), expected[1]);
  }

  // The compiled text is what the editor shows: the document is saved first.
  void modifiedDocumentIsSavedFirst() {
    QVERIFY(window_->LoadDocument(good_));
    QTextCursor cursor(window_->editor()->document());
    cursor.movePosition(QTextCursor::End);
    // The loaded text ends in a line break, so its last line, number 2, is empty and ERROR lands
    // there. The editor's \n is written as CRLF, which makes the file equal to the failing program
    // built in init.
    cursor.insertText(QStringLiteral("ERROR\n"));
    QVERIFY(window_->editor()->document()->isModified());
    QCOMPARE(window_->CompileDocument(false), int(kCompileFailed));
    QCOMPARE(ReadBytes(good_), Program("\r\nERROR\r\n"));
    QVERIFY(!window_->editor()->document()->isModified());
    // Index 5 follows the order of the pane rows: empty, file, preprocessor, compiler, path, then
    // the diagnostic.
    QCOMPARE(QString::fromStdString(window_->compilerState().messages[5]), kErrorAtLine2);
  }

  // An unchanged document whose file holds what the window read is compiled
  // as it is on disk: a read-only file is not offered for replacing, and its
  // bytes stay. A file another program changed since is still saved first,
  // after the question, so that the compiled text is the one on the screen.
  void unchangedDocumentIsCompiledWithoutSaving_data() {
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("question");
    QTest::newRow("read-only, as read") << false << int(kCompiledOk) << "";
    QTest::newRow("read-only, changed by another program")
        << true << -1 << "Файл изменен другой программой. Заменить его?";
  }
  void unchangedDocumentIsCompiledWithoutSaving() {
    QFETCH(bool, changedOnDisk);
    QFETCH(int, code);
    QFETCH(QString, question);
    QVERIFY(window_->LoadDocument(good_));
    const QByteArray onDisk = changedOnDisk ? Program("\r\nERROR\r\n") : Program("\r\n");
    if (changedOnDisk) WriteBytes(good_, onDisk);
    QVERIFY(QFile::setPermissions(good_, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const int result = window_->CompileDocument(false);
    QFile::setPermissions(good_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(result, code);
    if (question.isEmpty()) {
      QVERIFY(dialogs_->boxes.empty());
    } else {
      QVERIFY(!dialogs_->boxes.empty());
      QCOMPARE(dialogs_->boxes[0].text, question);
    }
    QCOMPARE(ReadBytes(good_), onDisk);
  }

  // A save that failed stops the command, reported by the save alone: the
  // file on disk is not what the editor shows, and compiling it would
  // report the old text as compiled.
  void failedSaveStopsTheCommand_data() {
    // Two ways for a save to fail, each tried with both commands: a character that has no code in
    // Windows-1251, and a file size limit that stops the write.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("fullDisk");
    for (const char* command : {"actionCompile", "actionSaveCodeFile"}) {
      QTest::addRow("%s, unencodable", command) << command << "ERROR ✓" << false;
      QTest::addRow("%s, full disk", command) << command << "ERROR" << true;
    }
  }
  void failedSaveStopsTheCommand() {
    QFETCH(QString, command);
    QFETCH(QString, added);
    QFETCH(bool, fullDisk);
    if (fullDisk && !testing::FileSizeLimit::kAvailable) QSKIP("Windows limits no process's file sizes");
    QVERIFY(window_->LoadDocument(good_));
    window_->editor()->appendPlainText(added);
    // Queued although no dialog may open: a command that wrongly went on would get a usable name
    // and leave a code.dat for the last check to find.
    dialogs_->fileNames.push_back(folder_.filePath("code.dat"));
    {
      // The limit is confined to this block, so it covers the command and not the checks after it.
      // The unencodable row runs unlimited, which leaves the character as its only cause of
      // failure.
      const testing::FileSizeLimit limit(fullDisk ? 4 : testing::FileSizeLimit::kUnlimited);
      QVERIFY(limit.active());
      window_->findChild<QAction*>(command)->trigger();
    }
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QCOMPARE(dialogs_->boxes[0].text,
             fullDisk ? QStringLiteral("Не удалось сохранить файл %1.\nFile too large").arg(QDir::toNativeSeparators(good_))
                      : QStringLiteral("Символ «✓» (U+2713) в строке 3 нельзя записать в кодировке Windows-1251.\n"
                                       "Файл не сохранен."));
    QCOMPARE(window_->compilerState().messages.counter(), 0);  // nothing compiled
    QVERIFY(dialogs_->fileRequests.empty());
    // The document must still count as modified, since the edit exists only in the editor, and the
    // file must still hold its old bytes in full.
    QVERIFY(window_->editor()->document()->isModified());
    QCOMPARE(ReadBytes(good_), Program("\r\n"));
    QVERIFY(!QFileInfo::exists(folder_.filePath("code.dat")));
  }

  // A document in a folder that allows no new file is written in place,
  // after the user has been told; the compilation goes on with it.
  void documentInAFolderWithoutRoomForATemporary() {
    QVERIFY(window_->LoadDocument(good_));
    window_->editor()->appendPlainText(QStringLiteral("ERROR"));
    // The edit is made and the document loaded before the folder is closed; only the save and the
    // compilation run under the lock.
    if (!LockFolder(true)) QSKIP("the folder cannot be closed to new files here");
    const int code = window_->CompileDocument(false);
    const QStringList left = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
    // The folder is opened again before any comparison. A failed QCOMPARE leaves the function at
    // once, and a folder still locked could not be removed with its files.
    LockFolder(false);
    // Failure is the proof that the new text was compiled: the old file has no error, the appended
    // ERROR is one.
    QCOMPARE(code, int(kCompileFailed));
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("В папке %1 нельзя создать временный файл.\n"
                                                     "Файл будет записан на место прежнего, без промежуточной копии.")
                                          .arg(QDir::toNativeSeparators(folder_.path())));
    QCOMPARE(ReadBytes(good_), Program("\r\n\r\nERROR"));
    QVERIFY(!window_->editor()->document()->isModified());
    // Hidden files were listed too, so a leftover temporary would show here even with a leading
    // dot.
    QCOMPARE(left, (QStringList{"bad.t16", "good.t16"}));
  }

  // Neither the document nor a file it includes may become the code file.
  void saveCodeFileRefusesTheFilesOfTheProject() {
    // The project has to compile, because the file dialog opens only after a successful
    // compilation. The flag is declared in the included part, so that file really is read.
    const QByteArray project = Cp1251(
        "VERSION = 1.0; NAME = \"Т\";\r\n#include \"part.t16\"\r\n"
        "function f({SHL, s, \"Шлейф\", \"Шлейф\"}) { NAME = \"Луч\"; }\r\n");
    const QByteArray included = Cp1251("ФЛАГ а;\r\n");
    WriteBytes(good_, project);
    WriteBytes(folder_.filePath("part.t16"), included);
    QStringList choices{good_, folder_.filePath("part.t16")};
#ifndef Q_OS_WIN  // a link made on Windows is a shortcut, which the system does not follow
    // Choosing link.dat would write through to part.t16, so a comparison of names alone would miss
    // it.
    QVERIFY(QFile::link(folder_.filePath("part.t16"), folder_.filePath("link.dat")));
    choices << folder_.filePath("link.dat");
#endif
    for (const QString& chosen : choices) {
      // VerifyOnlyBox demands exactly one box, so those of the previous choice have to go first.
      dialogs_->boxes.clear();
      QVERIFY(window_->LoadDocument(good_));
      dialogs_->fileNames.push_back(chosen);
      window_->findChild<QAction*>("actionSaveCodeFile")->trigger();
      // For the link the message names the file it leads to, not the name that was chosen.
      const QString named = chosen == good_ ? good_ : folder_.filePath("part.t16");
      dialogs_->VerifyOnlyBox(QStringLiteral("Ошибка"),
                              QStringLiteral("Файл %1 входит в проект.\nЗапись не возможна.").arg(QDir::toNativeSeparators(named)),
                              BoxIcon::Warning);
    }
    // The command saves the document before compiling, so equal bytes show both that the save
    // changed nothing and that no code was written over it.
    QCOMPARE(ReadBytes(good_), project);
    QCOMPARE(ReadBytes(folder_.filePath("part.t16")), included);
  }

  // A code file over a folder or a device is refused, and it stays.
  void saveCodeFileRefusesWhatIsNoFile() {
    // The folder takes the very name chosen for the code file, so the name is valid but no file
    // can be created under it.
    QVERIFY(QDir(folder_.path()).mkdir("code.dat"));
    QVERIFY(window_->LoadDocument(good_));
    dialogs_->fileNames.push_back(folder_.filePath("code.dat"));
    window_->findChild<QAction*>("actionSaveCodeFile")->trigger();
    dialogs_->VerifyOnlyBox(QStringLiteral("Ошибка"), QStringLiteral("Не могу создать файл"), BoxIcon::Warning);
    QVERIFY(QFileInfo(folder_.filePath("code.dat")).isDir());
  }

  void saveCodeFileWritesTheImage() {
    QVERIFY(window_->LoadDocument(good_));
    const QString code = folder_.filePath("code.dat");
    dialogs_->fileNames.push_back(code);
    window_->findChild<QAction*>("actionSaveCodeFile")->trigger();

    QVERIFY(dialogs_->boxes.empty());
    QCOMPARE(dialogs_->fileRequests.size(), std::size_t(1));
    // The dialog is offered the name without its extension; the suffix travels separately, and the
    // directory is the document's own, with a trailing slash.
    const FileDialogRequest& request = dialogs_->fileRequests[0];
    QCOMPARE(request.fileName, QStringLiteral("code"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("dat"));
    QCOMPARE(request.filter, QStringLiteral("Файлы кода (*.dat);;Все файлы (*)"));
    QCOMPARE(request.directory, folder_.path() + u'/');
    QVERIFY(window_->messagePaneVisible());

    const QByteArray bytes = ReadBytes(code);
    // The size is checked before single bytes are indexed further down.
    QCOMPARE(bytes.size(), qsizetype(layout::CONFIG_IMAGE_SIZE));
    const auto& image = window_->compilerState().image.bytes;
    QCOMPARE(bytes, QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())));
    QCOMPARE(quint8(bytes[0]), quint8(1));  // the program's VERSION = 1.0
    // The checksum covers the bytes before CRC_OFFSET and is stored low byte first: 0x1234 would
    // appear as 0x34, then 0x12.
    const std::uint16_t crc = Crc16(image.data(), layout::CRC_OFFSET);
    QCOMPARE(quint8(bytes[layout::CRC_OFFSET]), quint8(crc & 0xFF));
    QCOMPARE(quint8(bytes[layout::CRC_OFFSET + 1]), quint8(crc >> 8));
    QCOMPARE(QDir(folder_.path()).entryList({"*.dat"}, QDir::Files), QStringList{"code.dat"});
  }

  // In a folder named in Cyrillic, as an installer unpacks the Windows
  // program: the code file is written there under a Cyrillic name and reads
  // back as the image.
  void saveCodeFileInACyrillicFolder() {
    QVERIFY(window_->LoadDocument(good_));
    QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("Мои программы/Т16")));
    const QString code = folder_.filePath(QStringLiteral("Мои программы/Т16/код.dat"));
    dialogs_->fileNames.push_back(code);
    window_->findChild<QAction*>("actionSaveCodeFile")->trigger();
    QVERIFY(dialogs_->boxes.empty());
    const auto& image = window_->compilerState().image.bytes;
    QCOMPARE(ReadBytes(code), QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())));
  }

  void saveCodeFileReplacesAnExistingFile() {
    QVERIFY(window_->LoadDocument(good_));
    const QString code = folder_.filePath("old.dat");
    WriteBytes(code, QByteArray("older code"));
    dialogs_->fileNames.push_back(code);
    window_->findChild<QAction*>("actionSaveCodeFile")->trigger();
    // The old content is only 10 bytes long, so the exact image size rules out both an untouched
    // file and one that was appended to.
    QCOMPARE(ReadBytes(code).size(), qsizetype(layout::CONFIG_IMAGE_SIZE));
  }

  // An existing code file the user may not write is not replaced: creating
  // it fails, as on the panel's own workstation.
  void saveCodeFileKeepsAReadOnlyFile() {
    // Permissions do not hold root back, so the refusal tested here could not occur.
    if (RunningAsRoot()) QSKIP("root writes read-only files");
    QVERIFY(window_->LoadDocument(good_));
    const QString code = folder_.filePath("code.dat");
    WriteBytes(code, QByteArray("older code"));
    QVERIFY(QFile::setPermissions(code, QFileDevice::ReadOwner));
    dialogs_->fileNames.push_back(code);
    window_->findChild<QAction*>("actionSaveCodeFile")->trigger();
    dialogs_->VerifyOnlyBox(QStringLiteral("Ошибка"), QStringLiteral("Не могу создать файл"), BoxIcon::Warning);
    QCOMPARE(ReadBytes(code), QByteArray("older code"));
    // The pattern also matches names that merely begin with code.dat, so a temporary file left
    // beside the target would be found.
    QCOMPARE(QDir(folder_.path()).entryList({"code.dat*"}, QDir::Files), QStringList{"code.dat"});
  }

  // The real compiler through the window, on the shipped examples: the code
  // file is what the compiler built, sealed; an error added to an example
  // shows in the pane and leads back to its line.
  void examplesThroughTheRealCompiler_data() {
    QTest::addColumn<QString>("example");
    for (const char* name : {"guarded_zone.t16", "guarded_zone_ru.t16", "lobby_indicator.t16", "multi_ray.t16",
                             "split/main.t16"}) {
      QTest::newRow(name) << QString::fromLatin1(name);
    }
  }
  void examplesThroughTheRealCompiler() {
    QFETCH(QString, example);
    const QDir examples(QStringLiteral(T16_EXAMPLES_DIR));
    QVERIFY(QDir().mkpath(folder_.filePath("split")));
    for (const QString& name : examples.entryList({"*.t16"}, QDir::Files)) {
      QVERIFY(QFile::copy(examples.filePath(name), folder_.filePath(name)));
    }
    for (const QString& name : QDir(examples.filePath("split")).entryList({"*.t16"}, QDir::Files)) {
      QVERIFY(QFile::copy(examples.filePath("split/" + name), folder_.filePath("split/" + name)));
    }
    Start();
    const QString source = folder_.filePath(example);
    QVERIFY(window_->LoadDocument(source));
    const QByteArray original = ReadBytes(source);
    const QString code = folder_.filePath("code.dat");
    dialogs_->fileNames.push_back(code);
    window_->findChild<QAction*>("actionSaveCodeFile")->trigger();
    QVERIFY2(dialogs_->boxes.empty(), qPrintable(Items(window_->messagePane()).join(u'\n')));
    QCOMPARE(ReadBytes(source), original);  // saved before compiling, unchanged

    CompilerState reference;
    QCOMPARE(Compile(reference, source.toStdString(), false), int(kCompiledOk));
    const auto& image = reference.image.bytes;
    QCOMPARE(ReadBytes(code), QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())));
    QVERIFY(reference.image.HasValidCrc());

    QTextCursor cursor(window_->editor()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\nЕСЛИ ;\n"));
    const int badLine = window_->editor()->document()->blockCount() - 1;
    window_->findChild<QAction*>("actionCompile")->trigger();
    QVERIFY(dialogs_->boxes.empty());
    const QStringList items = Items(window_->messagePane());
    QCOMPARE(items.last(), QStringLiteral("...Компиляция файла не выполнена."));
    const qsizetype diagnostic = items.indexOf(QRegularExpression(QStringLiteral("^\\d+\\(error\\): .+")));
    QVERIFY2(diagnostic > 0, qPrintable(items.join(u'\n')));
    QCOMPARE(items[diagnostic - 1], AsShown(source));
    QCOMPARE(items[diagnostic].section(u'(', 0, 0).toInt(), badLine);
    window_->messagePane()->list()->setCurrentRow(int(diagnostic));
    window_->messagePane()->JumpToDiagnostic();
    QVERIFY(window_->editor()->HasMark());
    QCOMPARE(window_->editor()->textCursor().blockNumber(), badLine - 1);
  }

  // fileDialogs tells how far the command got: a failed compilation stops before the dialog, while
  // the other two rows fail or end after it.
  void saveCodeFileFailures_data() {
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("chosen");  // relative to the folder; empty cancels
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fileDialogs");
    QTest::newRow("errors: no dialog") << true << "code.dat" << "Внимание!"
                                       << "Компиляция не выполнена. Запись не возможна." << 0;
    QTest::newRow("cancelled") << false << "" << "" << "" << 1;
    QTest::newRow("cannot create") << false << "no/such/folder/code.dat" << "Ошибка" << "Не могу создать файл" << 1;
  }
  void saveCodeFileFailures() {
    QFETCH(bool, failing);
    QFETCH(QString, chosen);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, fileDialogs);
    QVERIFY(window_->LoadDocument(failing ? bad_ : good_));
    // An empty name has to stay empty to mean cancel; filePath would turn it into the path of the
    // folder.
    dialogs_->fileNames.push_back(chosen.isEmpty() ? QString() : folder_.filePath(chosen));
    window_->findChild<QAction*>("actionSaveCodeFile")->trigger();
    QCOMPARE(int(dialogs_->fileRequests.size()), fileDialogs);
    dialogs_->VerifyOnlyBox(caption, text, BoxIcon::Warning);
    QVERIFY(QDir(folder_.path()).entryList({"*.dat"}, QDir::Files).isEmpty());
    // The pane shows even after a cancelled dialog, because the compilation has run by then.
    QVERIFY(window_->messagePaneVisible());
  }

 private:
  // The window keeps using the dialogs it was given by reference, so the old window must be gone
  // before its dialogs are replaced, and the new dialogs must exist before the new window.
  void Start() {
    window_.reset();
    dialogs_ = std::make_unique<ScriptedDialogs>();
    window_ = std::make_unique<MainWindow>(*dialogs_);
  }

  // Closes the folder to new files, or opens it again. Root passes every
  // permission, so the folder is made immutable instead.
  bool LockFolder(bool locked) {
    // An immutable folder takes no new entries even from root, while the files already in it can
    // still be written. Where chattr is missing or refused, the result is false and the caller
    // skips the test.
    if (RunningAsRoot()) {
      return QProcess::execute(QStringLiteral("chattr"), {locked ? "+i" : "-i", folder_.path()}) == 0;
    }
    // Without write permission no file can be created in the folder; the execute permission stays,
    // since the files inside could not be reached without it.
    return QFile::setPermissions(folder_.path(), locked ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QDir folder_;
  QString good_;
  QString bad_;
  // Members are destroyed in reverse order, so the window goes before the dialogs it refers to,
  // and both go before the temporary folder.
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<MainWindow> window_;
};

// The macro isolates the settings before QApplication is created. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file.
T16_APP_TEST_MAIN(CommandsTest)
#include "test_commands.moc"
