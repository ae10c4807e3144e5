// The editor's knowledge in the window: a mistake typed is marked within a
// second and goes when mended, a check overtaken by typing is dropped, the
// completion list after "зона == " holds the loop's states, the outline, the
// declaration under F12, the translation menu and the option that turns
// checking off.
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "app/editor_view.h"
#include "app/live_check.h"
#include "app/main_window.h"
#include "app/outline_dock.h"
#include "app/rename_preview.h"
#include "knowledge/translate.h"
#include "tests/app/app_test_support.h"

namespace t16 {

namespace {

// Reads the example as raw code page 1251 bytes and converts them to UTF-8 for QString, so the
// Cyrillic names reach the editor as the letters the tests search for.
QString Example(const char* name) {
  return QString::fromStdString(Cp1251ToUtf8(test::ReadBytes(QStringLiteral(T16_EXAMPLES_DIR "/") + name).toStdString()));
}

// The caret just after the first occurrence of text.
void PutCaretAfter(EditorView* editor, const QString& text) {
  // find() selects the match with the position at its end, so dropping the selection leaves the
  // caret right behind the text. A text that is not found gives a null cursor. QVERIFY then
  // returns from this helper alone: the test is marked as failed but runs on with the old caret.
  QTextCursor caret = editor->document()->find(text);
  QVERIFY(!caret.isNull());
  caret.clearSelection();
  editor->setTextCursor(caret);
}

// Typed key by key, Cyrillic letters too (QTest's key clicks take ASCII only).
void Type(QWidget* widget, const QString& text) {
  // The key code is Key_unknown, so the widget can take the letter only from the event's text.
  // sendEvent is synchronous: one letter is handled before the next is made.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// The completion model holds just the rows that match the current prefix, so this is the list as
// the popup offers it, in its order.
QStringList Completions(EditorView* editor) {
  QStringList words;
  QAbstractItemModel* model = editor->completer()->completionModel();
  for (int row = 0; row < model->rowCount(); ++row) words << model->index(row, 0).data().toString();
  return words;
}

}  // namespace

class LiveEditingTest : public QObject {
  Q_OBJECT

 private slots:
  // The settings are cleared before the window is built, or an option stored by an earlier run,
  // such as checking turned off, would decide what this window does. Waiting for the label lets
  // every test start from a program checked and found free of errors.
  void init() {
    QSettings().clear();
    dialogs_ = std::make_unique<test::ScriptedDialogs>();
    window_ = std::make_unique<MainWindow>(*dialogs_);
    window_->show();
    editor()->setPlainText(Example("guarded_zone.t16"));
    QTRY_COMPARE(window_->checkLabel()->text(), QStringLiteral("Ошибок нет"));
  }
  // The window goes first, so that anything it may store on its way out is cleared as well.
  void cleanup() {
    window_.reset();
    QSettings().clear();
  }

  // The caret stands behind SHL_NORMA, so the typed X makes the unknown name SHL_NORMAX. The timer
  // must be running with its 300 ms pause, which leaves about 700 of the 1000 ms for the check
  // itself.
  void anErrorTypedIsMarkedWithinASecondAndGoneWhenMended() {
    PutCaretAfter(editor(), QStringLiteral("if (zone == SHL_NORMA"));
    QTest::keyClicks(editor(), QStringLiteral("X"));
    QVERIFY(window_->liveCheck()->pauseTimer().isActive());
    QCOMPARE(window_->liveCheck()->pauseTimer().interval(), 300);
    QTRY_COMPARE_WITH_TIMEOUT(editor()->diagnosticMarks().size(), 1, 1000);
    const QTextEdit::ExtraSelection mark = editor()->diagnosticMarks().front();
    // The mark covers the whole name, although only its last letter was typed.
    QCOMPARE(mark.cursor.selectedText(), QStringLiteral("SHL_NORMAX"));
    QCOMPARE(mark.format.underlineStyle(), QTextCharFormat::WaveUnderline);
    const QString message = QStringLiteral("элемент 'SHL_NORMAX' не уместен");
    QCOMPARE(editor()->ToolTipAt(mark.cursor), message);
    // Blocks count from 0 and the margin's lines from 1, hence the + 1.
    QCOMPARE(editor()->MarginToolTip(mark.cursor.blockNumber() + 1), message);
    QCOMPARE(window_->checkLabel()->text(), QStringLiteral("Ошибок: 1, предупреждений: 0"));

    // The caret has not moved since the X, so one Backspace restores SHL_NORMA.
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(editor()->diagnosticMarks().isEmpty(), 1000);
    QCOMPARE(window_->checkLabel()->text(), QStringLiteral("Ошибок нет"));
  }

  void aCheckOvertakenByTypingIsDropped() {
    // Created after init() has seen its own check through, so the spy counts the checks this test
    // causes.
    QSignalSpy checks(window_->liveCheck(), &LiveCheck::checked);
    PutCaretAfter(editor(), QStringLiteral("if (zone == SHL_NORMA"));
    window_->liveCheck()->CheckNow(0);        // of the text before the key
    QTest::keyClicks(editor(), QStringLiteral("X"));  // overtakes it
    QTRY_COMPARE(checks.size(), 1);           // only the check after the pause arrives
    // This tells the two checks apart. The overtaken one saw the text without the X and would have
    // left no mark; one mark means that the result shown belongs to the text with it.
    QCOMPARE(editor()->diagnosticMarks().size(), 1);
  }

  // Both carets stand inside a word, "SHL_NO|RMA" and "zo|ne", and the tooltip is still that of
  // the whole word: the reference entry for a constant, the declaration for a name of the program.
  void hoverShowsTheReferenceAndTheDeclaration() {
    PutCaretAfter(editor(), QStringLiteral("if (zone == SHL_NO"));
    QCOMPARE(editor()->ToolTipAt(editor()->textCursor()), QStringLiteral("SHL_NORMA — ШС_НОРМА — 1 — норма"));
    PutCaretAfter(editor(), QStringLiteral("if (zo"));
    QVERIFY(editor()->ToolTipAt(editor()->textCursor()).startsWith(QStringLiteral("SHL zone (параметр функции GuardedZone)\n")));
  }

  void completionAfterAComparisonOffersExactlyTheLoopsStates() {
    editor()->setPlainText(Example("guarded_zone_ru.t16"));
    const QString compared = QStringLiteral("зона == ");
    PutCaretAfter(editor(), compared);
    QTextCursor state = editor()->textCursor();
    // Selects the state written in the example from the caret to its end; removing it leaves the
    // comparison without a right side.
    state.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    state.removeSelectedText();  // "зона == " and the caret after it
    QTest::keyClick(editor(), Qt::Key_Space, Qt::ControlModifier);
    QTRY_VERIFY(editor()->completer()->popup()->isVisible());
    // The lists are compared whole, so a word too many, a word missing or another order fails.
    QCOMPARE(Completions(editor()),
             (QStringList{"ШС_НЕИСПОЛЬЗУЕТСЯ", "ШС_НОРМА", "ШС_ОБРЫВ", "ШС_ЗАМЫКАНИЕ", "ШС_СРАБОТАЛ", "ШС_ВНИМАНИЕ",
                          "ШС_НЕТ_СВЯЗИ", "ШС_МАЛО_ПИТАНИЯ", "ШС_ИДЕТ_ПРОВЕРКА"}));
    // Typing narrows it; Enter takes the one chosen.
    Type(editor(), QStringLiteral("ШС_З"));
    // Of the nine states only ШС_ЗАМЫКАНИЕ begins with ШС_З. Enter goes to the popup, and the name
    // must replace the four characters typed, not follow them.
    QCOMPARE(editor()->completer()->completionCount(), 1);
    QTest::keyClick(editor()->completer()->popup(), Qt::Key_Enter);
    QCOMPARE(editor()->textCursor().block().text().contains(QStringLiteral("зона == ШС_ЗАМЫКАНИЕ")), true);
  }

  // The new line makes "si" a word of its own. No Ctrl+Space is sent here: the second letter has
  // to open the list by itself. Other words may begin with "si" too, so the test asks just for the
  // three names it knows.
  void twoLettersOfAWordOpenTheList() {
    PutCaretAfter(editor(), QStringLiteral("SaveEventShlChangeParam(zone);"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral("si"));
    QTRY_VERIFY(editor()->completer()->popup()->isVisible());
    const QStringList words = Completions(editor());
    QVERIFY(words.contains(QStringLiteral("siren")));
    QVERIFY(words.contains(QStringLiteral("siren_on")));
    QVERIFY(words.contains(QStringLiteral("siren_timer")));
  }

  void theOutlineListsTheProgramAndGoesToALine() {
    QTreeWidget* tree = window_->outline()->tree();
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) top << tree->topLevelItem(i)->text(0);
    QCOMPARE(top, (QStringList{"msg_alarm", "msg_fault", "msg_armed", "msg_disarmed", "msg_refused", "ev_alarm",
                               "ev_fault", "any_alarm", "station_alarm", "GuardedZone"}));
    // Item 9 is GuardedZone, the last of the ten names above; its children are the parameters in
    // the order of the declaration.
    QTreeWidgetItem* function = tree->topLevelItem(9);
    QStringList parameters;
    for (int i = 0; i < function->childCount(); ++i) parameters << function->child(i)->text(0);
    QCOMPARE(parameters, (QStringList{"zone", "arm_key", "alarm_out", "siren", "siren_time"}));
    // Updated as the text changes.
    PutCaretAfter(editor(), QStringLiteral("station_alarm;"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral("FLAG extra;"));
    // The new flag is typed behind station_alarm, item 8, so it takes index 9 and pushes
    // GuardedZone to 10. The item is looked up afresh at each try, because the outline follows the
    // text with a delay.
    QTRY_COMPARE(tree->topLevelItem(9)->text(0), QStringLiteral("extra"));
  }

  // The kinds in the window's words, one case, whichever vocabulary the
  // program is written in.
  void theOutlineNamesTheKindsAlikeForBothVocabularies() {
    // Column 1 holds the kind, column 0 the name. The rows answer to the names in the test above:
    // five messages, two events, two flags and the function, then its five parameters.
    const QStringList top{"сообщение", "сообщение", "сообщение", "сообщение", "сообщение", "событие",
                          "событие",   "флаг",      "флаг",      "функция"};
    const QStringList parameters{"шлейф", "кнопка", "выход", "выход", "время"};
    for (const char* example : {"guarded_zone.t16", "guarded_zone_ru.t16"}) {
      editor()->setPlainText(Example(example));
      QTreeWidget* tree = window_->outline()->tree();
      QTRY_COMPARE(tree->topLevelItemCount(), top.size());
      QStringList kinds;
      for (int i = 0; i < tree->topLevelItemCount(); ++i) kinds << tree->topLevelItem(i)->text(1);
      QCOMPARE(kinds, top);
      kinds.clear();
      QTreeWidgetItem* function = tree->topLevelItem(9);
      for (int i = 0; i < function->childCount(); ++i) kinds << function->child(i)->text(1);
      QCOMPARE(kinds, parameters);
    }
  }

  void f12GoesToTheDeclaration() {
    PutCaretAfter(editor(), QStringLiteral("if (siren_on == FLAG_ON && siren_t"));
    QTest::keyClick(editor(), Qt::Key_F12);
    const QTextCursor caret = editor()->textCursor();
    QCOMPARE(caret.block().text().trimmed(), QStringLiteral("TIMER siren_timer;"));
    // The jump ends at the name itself, not at the start of its line.
    QCOMPARE(caret.positionInBlock(), caret.block().text().indexOf(QStringLiteral("siren_timer")));
  }

  void f2RenamesAfterShowingTheChangesInOneUndoStep() {
    const QString before = editor()->toPlainText();
    PutCaretAfter(editor(), QStringLiteral("SetTimerParam(siren_t"));
    // Queues the answer to the prompt for the new name. The preview is modal and F2 does not
    // return before it closes, so the timer that reads and accepts it has to be armed before the
    // key is sent.
    dialogs_->texts.push_back(QStringLiteral("таймер_сирены"));
    QStringList shown;
    QTimer::singleShot(0, this, [&shown] {
      auto* preview = qobject_cast<RenamePreview*>(QApplication::activeModalWidget());
      QVERIFY(preview);
      for (int i = 0; i < preview->list()->count(); ++i) shown << preview->list()->item(i)->text();
      preview->accept();
    });
    QTest::keyClick(editor(), Qt::Key_F2);
    QCOMPARE(dialogs_->textRequests.back().initial, QStringLiteral("siren_timer"));
    QCOMPARE(shown.size(), 4);  // the declaration and three uses
    QCOMPARE(shown.front(), QStringLiteral("39: TIMER siren_timer; → TIMER таймер_сирены;"));
    QVERIFY(!editor()->toPlainText().contains(QStringLiteral("siren_timer")));
    QCOMPARE(editor()->toPlainText().count(QStringLiteral("таймер_сирены")), 4);
    // One undo must take back all four replacements.
    editor()->undo();
    QCOMPARE(editor()->toPlainText(), before);

    // Cancelled at the preview, or refused: nothing changes.
    PutCaretAfter(editor(), QStringLiteral("SetTimerParam(siren_t"));
    dialogs_->texts.push_back(QStringLiteral("other"));
    QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->close(); });
    window_->RenameCommand();
    // No timer is armed this time: a name already declared has to be refused before any preview
    // opens. The single box counted below also shows that cancelling the preview was silent.
    dialogs_->texts.push_back(QStringLiteral("alarm"));
    window_->RenameCommand();
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QCOMPARE(dialogs_->boxes.back().text, QStringLiteral("Имя «alarm» уже объявлено"));
    QCOMPARE(editor()->toPlainText(), before);
  }

  void translationIsOneUndoStep() {
    const QString english = editor()->toPlainText();
    window_->action(Command::TranslateToRussian)->trigger();
    // The window must give exactly what Translate gives for the same text, which goes in and comes
    // back in code page 1251. The check after it proves that words did change, while zone, a name
    // of the program, stays.
    QCOMPARE(editor()->toPlainText(),
             QString::fromStdString(Cp1251ToUtf8(knowledge::Translate(Utf8ToCp1251(english.toStdString()),
                                                                      knowledge::Language::kRussian))));
    QVERIFY(editor()->toPlainText().contains(QStringLiteral("ЕСЛИ (zone == ШС_НОРМА)")));
    editor()->undo();
    QCOMPARE(editor()->toPlainText(), english);
  }

  // Turning checking off takes effect at once: marks and label go, and a typed mistake does not
  // even start the pause timer. The choice is stored as well.
  void theOptionTurnsCheckingOff() {
    AppSettings values = window_->settings();
    values.liveCheck = false;
    window_->ApplyOptions(values);
    QVERIFY(editor()->diagnosticMarks().isEmpty());
    QCOMPARE(window_->checkLabel()->text(), QString());
    PutCaretAfter(editor(), QStringLiteral("if (zone == SHL_NORMA"));
    QTest::keyClicks(editor(), QStringLiteral("X"));
    QVERIFY(!window_->liveCheck()->pauseTimer().isActive());
    QCOMPARE(QSettings().value("Editor/LiveCheck").toBool(), false);
  }

 private:
  EditorView* editor() const { return window_->editor(); }

  // The window holds on to these dialogs, so they are declared first and thus destroyed last.
  std::unique_ptr<test::ScriptedDialogs> dialogs_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace t16

T16_APP_TEST_MAIN(t16::LiveEditingTest)
#include "test_live_editing.moc"
