// Two windows, or another program, on one file: a save never replaces work
// saved by the other without asking, and a window offers to reload a file
// changed behind it when it becomes active again.
#include "tests/app/app_test_support.h"
#include "app/editor_view.h"
#include "app/main_window.h"

using namespace t16;
using namespace t16::test;

namespace {

const QString kReplaceQuestion = QStringLiteral("Файл изменен другой программой. Заменить его?");

QString ReloadQuestion(const QString& path, bool withEdits) {
  return withEdits ? QStringLiteral("Файл %1 изменен другой программой.\nЗагрузить его заново? "
                                    "Несохраненные изменения будут потеряны.")
                         .arg(QDir::toNativeSeparators(path))
                   : QStringLiteral("Файл %1 изменен другой программой.\nЗагрузить его заново?")
                         .arg(QDir::toNativeSeparators(path));
}

void Activate(MainWindow& window) {
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&window, &activate);
}

void Type(MainWindow& window, const QString& text) {
  QTextCursor cursor(window.editor()->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
}

}  // namespace

class TwoWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    file_ = dir_->filePath("zone.t16");
    WriteBytes(file_, Cp1251("ФЛАГ а;\r\n"));
    for (int i = 0; i < 2; ++i) {
      dialogs_[i] = std::make_unique<ScriptedDialogs>();
      windows_[i] = std::make_unique<MainWindow>(*dialogs_[i]);
      QVERIFY(windows_[i]->LoadDocument(file_));
    }
  }
  void cleanup() {
    for (auto& window : windows_) window.reset();
  }

  // The second save of the same file asks; only yes replaces the first one's.
  void secondSaveAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<bool>("stillModified");
    QTest::newRow("yes: replaced") << int(BoxAnswer::Yes) << Cp1251("ФЛАГ а;\r\nФЛАГ б;") << false;
    QTest::newRow("no: the first window's work stays") << int(BoxAnswer::No) << Cp1251("ФЛАГ а;\r\nФЛАГ в;")
                                                       << true;
  }
  void secondSaveAsks() {
    QFETCH(int, answer);
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, stillModified);
    Type(*windows_[0], QStringLiteral("ФЛАГ в;"));
    QVERIFY(windows_[0]->SaveDocument());
    QVERIFY(dialogs_[0]->boxes.empty());

    Type(*windows_[1], QStringLiteral("ФЛАГ б;"));
    dialogs_[1]->answers.push_back(BoxAnswer(answer));
    QCOMPARE(windows_[1]->SaveDocument(), !stillModified);
    dialogs_[1]->VerifyOnlyBox(QStringLiteral("Конфигуратор Т16"), kReplaceQuestion, BoxIcon::Warning);
    QCOMPARE(dialogs_[1]->boxes[0].buttons, BoxButtons::YesNo);
    QCOMPARE(ReadBytes(file_), onDisk);
    QCOMPARE(windows_[1]->editor()->document()->isModified(), stillModified);
  }

  // A window's own saves, one after another, ask nothing; nor does a
  // compiling command's save after the window reloaded the file.
  void ownSavesAskNothing() {
    for (const char* line : {"ФЛАГ б;", "ФЛАГ в;"}) {
      Type(*windows_[0], QString::fromUtf8(line));
      QVERIFY(windows_[0]->SaveDocument());
      Activate(*windows_[0]);
    }
    QVERIFY(dialogs_[0]->boxes.empty());
    dialogs_[1]->answers.push_back(BoxAnswer::Yes);
    Activate(*windows_[1]);
    QCOMPARE(windows_[1]->editor()->toPlainText(), QStringLiteral("ФЛАГ а;\nФЛАГ б;ФЛАГ в;"));
    // Not a whole program: what counts is that the save before compiling
    // asked nothing and the compiler got the file (-1 is a refused save).
    QCOMPARE(windows_[1]->CompileDocument(false), int(kCompileFailed));
    QCOMPARE(windows_[1]->compilerState().currentFileName, file_.toStdString());
    QCOMPARE(dialogs_[1]->boxes.size(), std::size_t(1));
  }

  // Back in the window, a changed file is offered for reloading; with
  // unsaved edits the question says they go.
  void reloadOffer_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("no edits, yes") << false << int(BoxAnswer::Yes) << "ФЛАГ а;\nФЛАГ в;";
    QTest::newRow("no edits, no") << false << int(BoxAnswer::No) << "ФЛАГ а;\n";
    QTest::newRow("edits, yes: they go") << true << int(BoxAnswer::Yes) << "ФЛАГ а;\nФЛАГ в;";
    QTest::newRow("edits, no: they stay") << true << int(BoxAnswer::No) << "ФЛАГ а;\nФЛАГ б;";
  }
  void reloadOffer() {
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(QString, text);
    MainWindow& second = *windows_[1];
    if (edited) Type(second, QStringLiteral("ФЛАГ б;"));
    Activate(second);
    QVERIFY(dialogs_[1]->boxes.empty());  // nothing changed yet

    Type(*windows_[0], QStringLiteral("ФЛАГ в;"));
    QVERIFY(windows_[0]->SaveDocument());
    dialogs_[1]->answers.push_back(BoxAnswer(answer));
    Activate(second);
    dialogs_[1]->VerifyOnlyBox(QStringLiteral("Конфигуратор Т16"), ReloadQuestion(file_, edited), BoxIcon::Question);
    QCOMPARE(second.editor()->toPlainText(), text);
    const bool reloaded = answer == int(BoxAnswer::Yes);
    QCOMPARE(second.editor()->document()->isModified(), edited && !reloaded);

    // One offer per change: declined, it is not made again until the file
    // changes once more.
    Activate(second);
    QCOMPARE(dialogs_[1]->boxes.size(), std::size_t(1));
    WriteBytes(file_, Cp1251("ФЛАГ г;"));
    dialogs_[1]->answers.push_back(BoxAnswer::No);
    Activate(second);
    QCOMPARE(dialogs_[1]->boxes.size(), std::size_t(2));
    // Declined or not, saving over the other program's bytes still asks.
    dialogs_[1]->answers.push_back(BoxAnswer::No);
    QVERIFY(!second.SaveDocument());
    QCOMPARE(dialogs_[1]->boxes.back().text, kReplaceQuestion);
    QCOMPARE(ReadBytes(file_), Cp1251("ФЛАГ г;"));
  }

  // A file removed behind the window has nothing to reload; saving makes it
  // again without a question.
  void removedFile() {
    QVERIFY(QFile::remove(file_));
    Activate(*windows_[0]);
    Type(*windows_[0], QStringLiteral("ФЛАГ б;"));
    QVERIFY(windows_[0]->SaveDocument());
    QVERIFY(dialogs_[0]->boxes.empty());
    QCOMPARE(ReadBytes(file_), Cp1251("ФЛАГ а;\r\nФЛАГ б;"));
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString file_;
  std::unique_ptr<ScriptedDialogs> dialogs_[2];
  std::unique_ptr<MainWindow> windows_[2];
};

T16_APP_TEST_MAIN(TwoWindowsTest)
#include "test_two_windows.moc"
