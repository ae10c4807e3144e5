// The main window on the offscreen platform: its menus, the message pane's
// layout and contents, the jump to a diagnostic, exit, dropped files, the
// start-up document, recent files and the Options dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QWhatsThis>

#include <optional>

#include "tests/app/app_test_support.h"
#include "compiler/frontend/compiler_state.h"
#include "compiler/frontend/diagnostics.h"
#include "app/help_window.h"
#include "app/editor_view.h"
#include "platform/file_hold.h"
#include "app/main_window.h"
#include "app/message_pane.h"
#include "app/options_dialog.h"
#include "app/translations.h"

using namespace t16;
using namespace t16::test;

namespace {

// A line of the message list: a plain line when file is empty, else a
// diagnostic reported in that file.
struct Entry {
  QString text;
  QString file;
  // Counted from 1; 0 is a diagnostic that has no line to mark.
  int line = 0;
  DiagnosticKind kind = DiagnosticKind::kError;
};
Entry Plain(const QString& text) { return {text, QString(), 0, DiagnosticKind::kError}; }
Entry Error(const QString& file, int line, const QString& text) { return {text, file, line, DiagnosticKind::kError}; }
Entry Warning(const QString& file, int line, const QString& text) {
  return {text, file, line, DiagnosticKind::kWarning};
}

// Every line ends in CR LF, the last one too, so the editor shows one block more than count: 5
// lines give 6 blocks, the last of them empty.
QByteArray NumberedLines(int count) {
  QByteArray text;
  for (int i = 1; i <= count; ++i) text += Cp1251("ФЛАГ ф") + QByteArray::number(i) + ";\r\n";
  return text;
}

// Gives one string an item: "-" for a separator, else the text with its ampersand and, behind a
// tab, the first shortcut. Hidden actions are left out and disabled ones stay, so the result is
// what the user sees on opening the menu.
QStringList MenuItems(QMenu* menu) {
  QStringList items;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      items << QStringLiteral("-");
    } else if (action->isVisible()) {
      const QString keys = action->shortcut().toString();
      items << (keys.isEmpty() ? action->text() : action->text() + u'\t' + keys);
    }
  }
  return items;
}

// Every character of the line drawn bold, underlined, dark red.
bool MarkedWhole(const QTextBlock& block) {
  // A block's length counts its end as one character, so an empty line has length 1. It has
  // nothing to draw and is never taken for marked, nor is the invalid block before the first line
  // or after the last.
  if (!block.isValid() || block.length() <= 1) return false;
  const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
  for (int i = 0; i < block.length() - 1; ++i) {
    // Syntax colouring may split a line into several ranges, so each character looks for the range
    // that covers it. A single gap, or one range in another style, means the line is not marked as
    // a whole.
    const auto covering = std::find_if(ranges.begin(), ranges.end(), [i](const QTextLayout::FormatRange& r) {
      return r.start <= i && i < r.start + r.length;
    });
    if (covering == ranges.end()) return false;
    const QTextCharFormat& f = covering->format;
    if (f.fontWeight() != QFont::Bold || !f.fontUnderline() || f.foreground().color() != QColor(192, 32, 32)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Lets a QList<Entry> pass through a test data column and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Entry)

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test, and each row of a data-driven one, gets empty settings, a new directory with a.t16
  // (20 lines) and b.t16 (5 lines), and a new window. The window is not shown here; tests that
  // need layout, focus or visibility show it themselves.
  void init() {
    QSettings().clear();
    dir_ = std::make_unique<QTemporaryDir>();
    fileA_ = dir_->filePath("a.t16");
    fileB_ = dir_->filePath("b.t16");
    WriteBytes(fileA_, NumberedLines(20));
    WriteBytes(fileB_, NumberedLines(5));
    dialogs_ = std::make_unique<ScriptedDialogs>();
    window_ = std::make_unique<MainWindow>(*dialogs_);
  }
  void cleanup() {
    // The window goes before the settings are cleared, so nothing it may store while closing
    // reaches the next test. It also goes before init() replaces the dialogs it refers to.
    window_.reset();
    QSettings().clear();
  }

  void freshStart() {
    // [*] is Qt's placeholder for the mark of a modified document. Config stands for the name of a
    // document that has no file yet, also in the question whether to save it.
    QCOMPARE(window_->windowTitle(), QStringLiteral("Config[*] — Конфигуратор Т16"));
    QVERIFY(window_->document().path().isEmpty());
    QVERIFY(window_->editor()->toPlainText().isEmpty());
    QVERIFY(!window_->messagePaneVisible());
    QVERIFY(window_->messagePane()->isHidden());
    QCOMPARE(window_->idleLabel()->text(), QStringLiteral("Для получения справки нажмите F1"));
    QCOMPARE(QFontInfo(window_->editor()->font()).pointSize(), ReportedPointSize(window_->editor()->font(), 10));
    QCOMPARE(QFontInfo(window_->messagePane()->list()->font()).pointSize(),
             ReportedPointSize(window_->messagePane()->list()->font(), 10));
    QCOMPARE(window_->editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
  }

  void menus() {
    const QList<QAction*> menus = window_->menuBar()->actions();
    QStringList titles;
    for (QAction* menu : menus) titles << menu->text();
    QCOMPARE(titles, (QStringList{"&Файл", "&Правка", "&Вид", "&Сервис", "&Помощь"}));
    // The settings are empty, so there are no recent files and the single row "Последний файл"
    // stands in their place.
    QCOMPARE(MenuItems(menus[0]->menu()),
             (QStringList{"Созд&ать\tCtrl+N", "&Открыть...\tCtrl+O", "&Сохранить\tCtrl+S", "Сохранить &как...", "-",
                          "Компилировать", "Записать в прибор", "Прочитать из прибора...", "Сравнить с прибором",
                          "Сохранить файл кода как...", "-",
                          "&Печать...\tCtrl+P", "Пред&варительный просмотр", "Пара&метры печати...", "-",
                          "Последний файл", "-", "В&ыход"}));
    QCOMPARE(MenuItems(menus[1]->menu()),
             (QStringList{"&Отменить\tCtrl+Z", "-", "В&ырезать\tCtrl+X", "&Копировать\tCtrl+C", "Вст&авить\tCtrl+V",
                          "В&ыделить все\tCtrl+A", "-", "&Найти...\tCtrl+F", "Найти с&ледующий\tF3",
                          "&Заменить\tCtrl+H", "-", "Перейти к объявлению\tF12", "Переименовать...\tF2", "Найти использования\tShift+F12"}));
    QCOMPARE(MenuItems(menus[2]->menu()), (QStringList{"&Панель инструментов", "&Строка состояния", "&Окно сообщений"}));
    QCOMPARE(MenuItems(menus[3]->menu()), (QStringList{"&Симулятор	F5", "-", "Перевести на русский словарь",
                                                       "Перевести на английский словарь", "-", "&Параметры ..."}));
    QCOMPARE(MenuItems(menus[4]->menu()), (QStringList{"&Вызов справки	F1", "-", "&О программе...", "О &Qt..."}));

    auto* compile = window_->findChild<QAction*>("actionCompile");
    QCOMPARE(compile->statusTip(), QStringLiteral("Компиляция исходного текста"));
    QCOMPARE(compile->toolTip(), QStringLiteral("Компилировать"));
    QCOMPARE(window_->findChild<QAction*>("actionSaveCodeFile")->statusTip(),
             QStringLiteral("Сохранить откомпилированный файл с кодом системной конфигурации"));
    // Simulation comes with a later version; the panel's commands are here.
    QVERIFY(!window_->findChild<QAction*>("actionSimulate")->isEnabled());
    QVERIFY(window_->findChild<QAction*>("actionWriteToDevice")->isEnabled());
    // MenuItems sees the first shortcut alone; the second ones, kept for older habits of the
    // keyboard, are checked here.
    QCOMPARE(window_->findChild<QAction*>("actionCopy")->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}));
    QCOMPARE(window_->findChild<QAction*>("actionUndo")->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}));
  }

  // Shown, the pane takes the lower third; hidden, the editor all of it.
  void paneHeights() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QSplitter* splitter = window_->splitter();
    // The height of everything around the splitter: menu bar, toolbar, status bar. Added to each
    // wanted height below, it makes the splitter itself exactly 400, 500 or 300 high whatever the
    // platform's style.
    const int chrome = window_->height() - splitter->height();
    window_->resize(800, 400 + chrome);
    QTRY_COMPARE(splitter->height(), 400);

    window_->ShowMessagePane();
    // Two thirds of 400, rounded down, are 266. The pane gets the other 134 less the width of the
    // handle.
    QCOMPARE(window_->editor()->height(), 266);
    QCOMPARE(window_->messagePane()->height(), 400 - 266 - splitter->handleWidth());
    QVERIFY(splitter->handle(1)->isVisible());
    QTest::qWait(20);  // a later layout pass keeps the rows
    QCOMPARE(window_->editor()->height(), 266);
    QVERIFY(window_->findChild<QAction*>("actionMessages")->isChecked());
    // The list sits under the "X" strip.
    QCOMPARE(window_->messagePane()->list()->geometry(), QRect(0, 20, window_->messagePane()->width(),
                                                               window_->messagePane()->height() - 20));

    // Resizing keeps the editor's row; the pane takes the change.
    window_->resize(800, 500 + chrome);
    // The 100 pixels added go to the pane; the editor's 266 stay.
    QTRY_COMPARE(splitter->height(), 500);
    QCOMPARE(window_->editor()->height(), 266);

    QTest::mouseClick(window_->messagePane()->closeButton(), Qt::LeftButton);
    QVERIFY(!window_->messagePaneVisible());
    QTRY_COMPARE(window_->editor()->height(), 500);
    QVERIFY(!window_->findChild<QAction*>("actionMessages")->isChecked());
    window_->resize(800, 300 + chrome);
    QTRY_COMPARE(window_->editor()->height(), 300);

    window_->findChild<QAction*>("actionMessages")->trigger();
    QVERIFY(window_->messagePaneVisible());
    // The split is worked out anew at each showing: two thirds of the present 300 are 200, and the
    // 266 of the first time are not brought back.
    QTRY_COMPARE(window_->editor()->height(), 200);
    window_->findChild<QAction*>("actionMessages")->trigger();
    QVERIFY(!window_->messagePaneVisible());
    QTRY_COMPARE(window_->editor()->height(), 300);
  }

  // A line longer than the pane scrolls sideways instead of ending in "…",
  // and the line's whole text is its tooltip.
  void longMessageLineScrolls() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->resize(500, 400);
    // More than 180 characters, far wider than a window of 500 pixels in a font of 10 points.
    const QString path = QStringLiteral("/home/installer/objects/a very long folder name/") + QString(120, u'x') +
                         QStringLiteral("/guarded_zone.t16");
    MessageList messages;
    // Slot 0 of the list is empty and fills row 0, so "short" is row 1 and the path row 2, the row
    // looked at below.
    messages.AppendMessage("short");
    messages.AppendMessage(path.toStdString());
    window_->messagePane()->FillMessages(messages);
    window_->ShowMessagePane();
    QListWidget* list = window_->messagePane()->list();
    QCOMPARE(list->textElideMode(), Qt::ElideNone);
    // The scroll bar appears with the layout that follows the showing of the pane, so it is waited
    // for.
    QTRY_VERIFY(list->horizontalScrollBar()->isVisible());
    QVERIFY(list->horizontalScrollBar()->maximum() > 0);
    // The row is as wide as its text, and scrolled to its end the end shows.
    const int textWidth = list->fontMetrics().horizontalAdvance(path);
    QVERIFY(list->visualRect(list->model()->index(2, 0)).width() >= textWidth);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    const QRect line = list->visualRect(list->model()->index(2, 0));
    // A negative left edge shows that the row really moved, and the next check that the end of its
    // text now lies inside the viewport.
    QVERIFY(line.left() < 0);
    QVERIFY(line.left() + textWidth <= list->viewport()->width());
    QCOMPARE(list->item(2)->toolTip(), path);

    QToolButton* close = window_->messagePane()->closeButton();
    QVERIFY(!close->icon().isNull());
    QCOMPARE(close->toolTip(), QStringLiteral("Закрыть окно сообщений"));
  }

  void fillMessages_data() {
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("after a reset: the empty slot 0 only") << QStringList() << QStringList{""};
    // FFFF ends the list: neither it nor the "c" behind it is shown.
    QTest::newRow("up to the first FFFF") << QStringList{"a", "b", "FFFF", "c"} << QStringList{"", "a", "b"};
    // 999 lines and the empty slot 0 fill all 1000 slots, which leaves no room for an FFFF; the
    // filling must then stop at the end of the list by itself.
    QStringList all;
    for (int i = 1; i <= 999; ++i) all << QStringLiteral("line %1").arg(i);
    QTest::newRow("no FFFF: all 1000 slots") << all << (QStringList{""} + all);
  }
  void fillMessages() {
    QFETCH(QStringList, appended);
    QFETCH(QStringList, shown);
    MessageList messages;
    for (const QString& text : appended) messages.AppendMessage(text.toStdString());
    QListWidget* list = window_->messagePane()->list();
    // A row from before must be gone after the filling, which replaces the rows and does not add
    // to them.
    list->addItem(QStringLiteral("left over"));
    window_->messagePane()->FillMessages(messages);
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    QCOMPARE(items, shown);
    // No row is chosen after a filling, so a jump cannot start from a row the user never picked.
    QCOMPARE(list->currentRow(), -1);
  }

  // %A and %B stand for the two files, %M for a missing one; the document
  // is a.t16. Row 0 is the list's empty slot 0.
  void jumpToDiagnostic_data() {
    // A reported diagnostic takes three rows: the file, the diagnostic, a separator. With one
    // entry these are rows 1, 2 and 3 behind the empty row 0. In the report below the progress
    // line takes row 1, so its diagnostic is row 3.
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("marked");
    // Counts every box shown, so the message about a file that does not open counts here as well.
    QTest::addColumn<int>("saveQuestions");
    const QList<Entry> report{Plain("Компилятор...... "), Error("%A", 12, "неизвестное имя")};
    QTest::newRow("line 12") << report << 3 << false << "%A" << 12 << 0;
    // The diagnostic lies in the document already open, so nothing is loaded and nobody is asked
    // about saving.
    QTest::newRow("line 12, document modified") << report << 3 << true << "%A" << 12 << 0;
    QTest::newRow("a warning") << QList<Entry>{Warning("%A", 3, "нельзя симулировать")} << 2 << false << "%A" << 3 << 0;
    QTest::newRow("line 0 marks nothing") << QList<Entry>{Error("%B", 0, "x")} << 2 << false << "%B" << 0 << 0;
    QTest::newRow("beyond the end") << QList<Entry>{Error("%A", 99, "x")} << 2 << false << "%A" << 0 << 0;
    QTest::newRow("the file line") << QList<Entry>{Error("%B", 2, "x")} << 1 << false << "%A" << 0 << 0;
    QTest::newRow("a progress line") << report << 1 << false << "%A" << 0 << 0;
    QTest::newRow("the empty slot 0") << report << 0 << false << "%A" << 0 << 0;
    QTest::newRow("the separator") << QList<Entry>{Error("%B", 2, "x")} << 3 << false << "%A" << 0 << 0;
    // Only a reported diagnostic leads anywhere, not a line that reads like one.
    QTest::newRow("a line that reads like a diagnostic")
        << QList<Entry>{Plain("%B"), Plain("2(error): x")} << 2 << false << "%A" << 0 << 0;
    QTest::newRow("another file") << QList<Entry>{Error("%B", 2, "x")} << 2 << false << "%B" << 2 << 0;
    QTest::newRow("another file, document modified") << QList<Entry>{Error("%B", 2, "x")} << 2 << true << "%B" << 2 << 1;
    // The word "cancelled" in the row's name matters: the test looks for it to choose Cancel, not
    // No, as the answer to the question about saving.
    QTest::newRow("another file, saving cancelled") << QList<Entry>{Error("%B", 2, "x")} << 2 << true << "%A" << 0 << 1;
    // The one box is the message that the file cannot be opened, and a.t16 stays the document.
    QTest::newRow("a file that does not open") << QList<Entry>{Error("%M", 2, "x")} << 2 << false << "%A" << 0 << 1;
  }
  void jumpToDiagnostic() {
    QFETCH(QList<Entry>, entries);
    QFETCH(int, row);
    QFETCH(bool, modified);
    QFETCH(QString, opened);
    QFETCH(int, marked);
    QFETCH(int, saveQuestions);
    QVERIFY(window_->LoadDocument(fileA_));
    EditorView* editor = window_->editor();
    if (modified) QTextCursor(editor->document()->findBlockByNumber(19)).insertText(QStringLiteral("x"));
    const QString textBefore = editor->toPlainText();
    // Do not save a.t16 when another file opens, or keep it when asked so.
    dialogs_->answers.push_back(QByteArray(QTest::currentDataTag()).contains("cancelled") ? BoxAnswer::Cancel
                                                                                          : BoxAnswer::No);

    const QString missing = dir_->filePath("missing.t16");
    // Takes the name by value, because QString::replace changes the string it is called on.
    const auto path = [&](QString name) { return name.replace("%A", fileA_).replace("%B", fileB_).replace("%M", missing); };
    CompilerState state;
    for (const Entry& entry : entries) {
      if (entry.file.isEmpty()) {
        state.messages.AppendMessage(path(entry.text).toStdString());
        continue;
      }
      // ReportDiagnostic has no parameter for the file and takes it from the state, so it must be
      // set before each report.
      state.currentFileName = path(entry.file).toStdString();
      ReportDiagnostic(state, entry.kind, entry.line, entry.text.toStdString());
    }
    window_->messagePane()->FillMessages(state.messages);
    // Choosing a row does not jump by itself; JumpToDiagnostic then works from the current row.
    window_->messagePane()->list()->setCurrentRow(row);
    window_->messagePane()->JumpToDiagnostic();

    QCOMPARE(window_->document().path(), opened == "%A" ? fileA_ : fileB_);
    QCOMPARE(int(dialogs_->boxes.size()), saveQuestions);
    if (saveQuestions) {
      // The system's reason follows the path; its wording is the system's.
      QVERIFY(dialogs_->boxes[0].text.startsWith(entries[0].file == "%M"
                                                     ? QStringLiteral("Не удается открыть файл %1.\n").arg(QDir::toNativeSeparators(missing))
                                                     : QStringLiteral("Сохранить изменения в a.t16?")));
    }
    // As long as a.t16 stays open, the jump and its mark may alter neither the text nor the
    // modified flag, whether the latter was set or not.
    if (opened == "%A") {
      QCOMPARE(editor->toPlainText(), textBefore);
      QCOMPARE(editor->document()->isModified(), modified);
    }
    QCOMPARE(editor->HasMark(), marked > 0);
    if (marked == 0) {
      QVERIFY(!editor->markedBlock().isValid());
      return;
    }
    const QTextBlock block = editor->document()->findBlockByNumber(marked - 1);
    QCOMPARE(editor->markedBlock().blockNumber(), marked - 1);
    QVERIFY(MarkedWhole(block));
    // The mark must end with its line; an invalid neighbour counts as not marked.
    QVERIFY(!MarkedWhole(block.previous()) && !MarkedWhole(block.next()));
    // The caret goes to the start of the marked line without selecting it, as a selection would be
    // painted over the mark.
    QCOMPARE(editor->textCursor().position(), block.position());
    QVERIFY(!editor->textCursor().hasSelection());
  }

  // The list after one error at line 4 of a.t16.
  MessageList ErrorAtLine4() const {
    // In the filled pane row 1 is the file, row 2 the diagnostic and row 3 the separator, and the
    // two tests below choose their rows by that. Qt Test does not run this method as a test, since
    // it returns a value.
    CompilerState state;
    state.currentFileName = fileA_.toStdString();
    ReportDiagnostic(state, DiagnosticKind::kError, 4, "x");
    return state.messages;
  }

  // The mark lives until the list loses the focus, or the next jump.
  void markEndsWithTheFocus() {
    window_->show();
    // A widget has the focus only in an active window, so being exposed would not be enough here.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QVERIFY(window_->LoadDocument(fileA_));
    QListWidget* list = window_->messagePane()->list();
    window_->messagePane()->FillMessages(ErrorAtLine4());
    window_->ShowMessagePane();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    list->setCurrentRow(2);
    window_->messagePane()->JumpToDiagnostic();
    QVERIFY(window_->editor()->HasMark());
    // The jump moves the editor's caret but leaves the focus in the list; otherwise the mark would
    // end the moment it was set.
    QVERIFY(list->hasFocus());

    list->setCurrentRow(3);  // the separator: only the earlier mark goes
    window_->messagePane()->JumpToDiagnostic();
    QVERIFY(!window_->editor()->HasMark());

    list->setCurrentRow(2);
    window_->messagePane()->JumpToDiagnostic();
    QVERIFY(window_->editor()->HasMark());
    // The click takes the focus from the list to the editor, and that ends the mark.
    QTest::mouseClick(window_->editor()->viewport(), Qt::LeftButton);
    QTRY_VERIFY(!window_->editor()->HasMark());
    QVERIFY(!MarkedWhole(window_->editor()->document()->findBlockByNumber(3)));
    // Marking is no edit: the document stays unmodified and has nothing to undo.
    QVERIFY(!window_->editor()->document()->isModified());
    QVERIFY(!window_->editor()->document()->isUndoAvailable());
  }

  // A toolbar command may change the text while the list keeps the focus;
  // the mark follows the text and goes cleanly even when its line went.
  void markSurvivesAnEditOfItsLine() {
    QVERIFY(window_->LoadDocument(fileA_));
    window_->messagePane()->FillMessages(ErrorAtLine4());
    window_->messagePane()->list()->setCurrentRow(2);
    window_->messagePane()->JumpToDiagnostic();
    QTextCursor cut(window_->editor()->document()->findBlockByNumber(1));
    cut.setPosition(window_->editor()->document()->findBlockByNumber(6).position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    QVERIFY(window_->editor()->HasMark());
    QCOMPARE(window_->editor()->markedBlock().blockNumber(), 1);
    // Sent by hand in place of a loss of focus, since this window is never shown. All blocks are
    // looked through afterwards, because a remnant could have stayed on any line.
    emit window_->messagePane()->markEnds();
    for (QTextBlock block = window_->editor()->document()->begin(); block.isValid(); block = block.next()) {
      QVERIFY2(!MarkedWhole(block), qPrintable(block.text()));
    }
  }

  void exitConfirmation_data() {
    QTest::addColumn<bool>("modified");
    // The first answer goes to the question about leaving, the second to the one about saving,
    // which is asked only after OK and only with changes. BoxAnswer travels through the table as
    // int.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("closed");
    QTest::newRow("Cancel, no changes") << false << QList<int>{int(BoxAnswer::Cancel)} << 1 << false;
    QTest::newRow("Cancel, changes") << true << QList<int>{int(BoxAnswer::Cancel)} << 1 << false;
    QTest::newRow("OK, no changes") << false << QList<int>{int(BoxAnswer::Ok)} << 1 << true;
    QTest::newRow("OK, then cancel saving")
        << true << QList<int>{int(BoxAnswer::Ok), int(BoxAnswer::Cancel)} << 2 << false;
    QTest::newRow("OK, then do not save") << true << QList<int>{int(BoxAnswer::Ok), int(BoxAnswer::No)} << 2 << true;
  }
  void exitConfirmation() {
    QFETCH(bool, modified);
    QFETCH(QList<int>, answers);
    QFETCH(int, boxes);
    QFETCH(bool, closed);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    if (modified) window_->editor()->insertPlainText(QStringLiteral("ФЛАГ а;"));
    for (int answer : answers) dialogs_->answers.push_back(BoxAnswer(answer));
    window_->findChild<QAction*>("actionExit")->trigger();
    QCOMPARE(int(dialogs_->boxes.size()), boxes);
    QCOMPARE(dialogs_->boxes[0].caption, QString());
    QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Выйти из программы?"));
    QCOMPARE(dialogs_->boxes[0].icon, BoxIcon::Question);
    QCOMPARE(dialogs_->boxes[0].buttons, BoxButtons::OkCancel);
    // The document has no file, so the question names it Config.
    if (boxes > 1) QCOMPARE(dialogs_->boxes[1].text, QStringLiteral("Сохранить изменения в Config?"));
    QCOMPARE(window_->isVisible(), !closed);
  }

  void droppedFileOpens_data() {
    QTest::addColumn<bool>("onEditor");
    QTest::newRow("on the window") << false;
    QTest::newRow("on the editor") << true;
  }
  void droppedFileOpens() {
    QFETCH(bool, onEditor);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(fileB_)});
    // In a text editor the viewport receives the drops, not the editor widget itself.
    QWidget* target = onEditor ? window_->editor()->viewport() : static_cast<QWidget*>(window_.get());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCOMPARE(window_->document().path(), fileB_);
    // b.t16 has 5 lines and a line end behind the last, which makes 6 blocks.
    QCOMPARE(window_->editor()->document()->blockCount(), 6);
    // Left to itself a text editor would insert the dropped address as text; the file must open
    // instead.
    QVERIFY(!window_->editor()->toPlainText().contains(QStringLiteral("file:")));
  }

  void startUpDocument_data() {
    QTest::addColumn<bool>("openLastSaved");
    // "none" leaves the recent list empty. The command line column matters only as empty or not:
    // the name passed is a.t16.
    QTest::addColumn<QString>("state");  // of File1
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("opensA");
    QTest::newRow("command line") << false << "there" << "%A" << true;
    QTest::newRow("command line before the last file") << true << "there" << "%A" << true;
    QTest::newRow("last saved") << true << "there" << "" << true;
    QTest::newRow("last saved, switched off") << false << "there" << "" << false;
    QTest::newRow("last saved, deleted") << true << "deleted" << "" << false;
    QTest::newRow("last saved, in use") << true << "locked" << "" << false;
    QTest::newRow("last saved, read-only") << true << "read-only" << "" << false;
    QTest::newRow("no recent file") << true << "none" << "" << false;
  }
  void startUpDocument() {
    QFETCH(bool, openLastSaved);
    QFETCH(QString, state);
    QFETCH(QString, commandLine);
    QFETCH(bool, opensA);
    // The permission bits do not stop root, so the file would count as writable and open.
    if (state == "read-only" && RunningAsRoot()) QSKIP("root writes read-only files");
    // The window made by init() goes, because the settings must be in place before the one under
    // test is built.
    window_.reset();
    const QString last = dir_->filePath("last.t16");
    WriteBytes(last, NumberedLines(3));
    {
      QSettings settings;
      settings.setValue("Settings/OpenLastSaved", openLastSaved ? 1 : 0);
      // With a command line File1 is b.t16, so if a.t16 opens it can have come from the command
      // line alone. For a deleted, locked or read-only file it is last.t16; the next line replaces
      // that by a.t16 for the plain "last saved" rows.
      if (state != "none") settings.setValue("Recent File List/File1", state == "there" && !commandLine.isEmpty() ? fileB_ : last);
      if (state == "there" && commandLine.isEmpty()) settings.setValue("Recent File List/File1", fileA_);
    }
    if (state == "deleted") QFile::remove(last);
    if (state == "read-only") QFile::setPermissions(last, QFileDevice::ReadOwner);
    // Lives until the end of the test, so the file is still held while OpenAtStartUp tries it.
    std::optional<ExclusiveFileHold> holder;
    if (state == "locked") {
      holder.emplace(last.toStdString());
      QVERIFY(holder->held());
    }
    window_ = std::make_unique<MainWindow>(*dialogs_);
    const QString workingDirectory = QDir::currentPath();
    QDir::setCurrent(dir_->path());  // a relative name, as a shell passes it
    window_->OpenAtStartUp(commandLine.isEmpty() ? QString() : QStringLiteral("a.t16"));
    // The working directory is put back before the path is compared, so the document must have
    // kept the full path and not the relative name it was given.
    QDir::setCurrent(workingDirectory);
    QCOMPARE(window_->document().path(), opensA ? fileA_ : QString());
    // A last file that cannot be used is passed over without a message, and the program starts
    // with an empty document.
    QVERIFY(dialogs_->boxes.empty());
    // Trying the file must neither create it anew when it is gone nor remove it.
    QVERIFY(QFileInfo::exists(last) == (state != "deleted"));
  }

  void recentFiles() {
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
      paths << dir_->filePath(QStringLiteral("f%1.t16").arg(i));
      WriteBytes(paths.last(), NumberedLines(1));
      QVERIFY(window_->LoadDocument(paths.last()));
    }
    // After five files the list is f5, f4, f3, f2: it holds four, and f1 has dropped out. Loading
    // f4 again moves it up, which gives f4, f5, f3, f2, with no second entry and no other file
    // lost.
    QVERIFY(window_->LoadDocument(paths[3]));  // already listed: moves to the top
    const QStringList expected{paths[3], paths[4], paths[2], paths[1]};
    QCOMPARE(window_->recentFiles(), expected);
    QSettings settings;
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(settings.value(QStringLiteral("Recent File List/File%1").arg(i + 1)).toString(), expected[i]);
    }
    QCOMPARE(window_->findChild<QAction*>("actionRecentFile1")->text(), QStringLiteral("&1 f4.t16"));
    QCOMPARE(window_->findChild<QAction*>("actionRecentFile1")->statusTip(), QDir::toNativeSeparators(paths[3]));
    // A second window reads the list from the settings, as the next start would.
    MainWindow next(*dialogs_);
    QCOMPARE(next.recentFiles(), expected);

    // A file that has gone leaves the list when it is chosen.
    QFile::remove(paths[4]);
    // The second entry is f5, the file just removed. The other three close up.
    window_->findChild<QAction*>("actionRecentFile2")->trigger();
    QCOMPARE(window_->recentFiles(), (QStringList{paths[3], paths[2], paths[1]}));
    // With three files left the fourth key has to go, or the next start would read a stale name
    // from it.
    QCOMPARE(settings.value("Recent File List/File4"), QVariant());
  }

  // Alt with a letter is never text; the key that carries a menu's letter
  // opens that menu in either keyboard layout.
  void altLetterOpensTheMenu_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("menu");
    // On a Russian keyboard the key of Latin A carries Ф. Qt reports the key by the layout in use,
    // so the same key arrives either as Key_A or as the Cyrillic letter 0x0424.
    QTest::newRow("Latin A: the key of Ф") << int(Qt::Key_A) << "a" << "&Файл";
    QTest::newRow("Cyrillic Ф") << 0x0424 << "ф" << "&Файл";
    QTest::newRow("Latin D: the key of В") << int(Qt::Key_D) << "d" << "&Вид";
    QTest::newRow("Latin C: the key of С") << int(Qt::Key_C) << "c" << "&Сервис";
    // П begins both "&Правка" and "&Помощь"; the one further left is opened.
    QTest::newRow("Latin G: П, the first of two menus") << int(Qt::Key_G) << "g" << "&Правка";
    QTest::newRow("no menu on Q (Й)") << int(Qt::Key_Q) << "q" << "";
    QTest::newRow("a digit") << int(Qt::Key_1) << "1" << "";
  }
  void altLetterOpensTheMenu() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, menu);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->editor()->setPlainText(QStringLiteral("ФЛАГ а;"));
    window_->editor()->setFocus();
    QTest::sendKeyEvent(QTest::Click, window_->editor(), Qt::Key(key), text, Qt::AltModifier);
    // The letter comes with its text in the event, yet none of it may be typed into the document,
    // also when no menu answers to it.
    QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("ФЛАГ а;"));
    QAction* active = window_->menuBar()->activeAction();
    QCOMPARE(active ? active->text() : QString(), menu);
    if (active) QTRY_VERIFY(active->menu()->isVisible());
    // An open popup would hold the keyboard, so it is closed before the window goes.
    if (active) active->menu()->close();
  }

  // The About box names the Qt the program is built on and its licence;
  // "О Qt" is Qt's own box, in Russian through Qt's translations.
  void aboutBoxesNameQt() {
    QTranslator* translator = InstallQtTranslations(QLocale(QStringLiteral("ru_RU")));
    QVERIFY2(translator, "Qt's translations are not installed");
    QStringList texts;
    // The box is modal and trigger() returns only when it closes, so the timer is armed first; it
    // runs inside the box's own event loop, collects the texts and closes it.
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      texts << dialog->windowTitle();
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) texts << label->text();
      }
      dialog->accept();
    });
    window_->findChild<QAction*>("actionAbout")->trigger();
    QString qtTitle;
    QString qtText;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      qtTitle = box->windowTitle();
      qtText = box->text();
      box->accept();
    });
    QAction* aboutQt = window_->findChild<QAction*>("actionAboutQt");
    QVERIFY(aboutQt);
    aboutQt->trigger();
    // The translator belongs to the test here and would otherwise turn Qt's texts Russian for the
    // tests that follow.
    QCoreApplication::removeTranslator(translator);
    delete translator;

    const QString version = QString::fromLatin1(qVersion());
    // value() gives an empty string for a missing entry, so if no box opened the comparison fails
    // without reading past the list. Entry 0 is the title, entry 1 the first label that has a
    // text.
    QCOMPARE(texts.value(0), QStringLiteral("О программе"));
    QString expected = QStringLiteral("Конфигуратор прибора ТОРНАЛ-16\nВерсия %1\n\n"
                                      "Программа построена на библиотеке Qt %2,\n"
                                      "которая распространяется по лицензии GNU LGPL версии 3.")
                           .arg(QCoreApplication::applicationVersion(), version);
#ifdef Q_OS_WIN
    expected += QStringLiteral("\nТексты лицензий Qt и сведения о ее исходных текстах —\nв папке Qt рядом с программой.");
#endif
    QCOMPARE(texts.value(1), expected + QStringLiteral("\nПодробнее о Qt: «Помощь» → «О Qt»."));
    QCOMPARE(qtTitle, QStringLiteral("О Qt"));
    QCOMPARE(qtText, QStringLiteral("<h3>О Qt</h3><p>Данная программа использует Qt версии %1.</p>").arg(version));
  }

  void keyboardInTheSmallWindows() {
    // Escape closes the help window.
    window_->findChild<QAction*>("actionHelp")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window_->helpWindow()));
    // Sent to the search field, a child of the window: Escape has to work from where the user
    // types.
    QTest::keyClick(window_->helpWindow()->searchField(), Qt::Key_Escape);
    QVERIFY(!window_->helpWindow()->isVisible());

    // The Options dialog starts on its first button. The dialog and its
    // buttons are gone once OptionsCommand returns: the name is read while
    // it is open.
    std::optional<QString> focused;
    QTimer::singleShot(0, this, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog) return;
      if (QWidget* widget = dialog->focusWidget()) focused = widget->objectName();
      qobject_cast<QDialog*>(dialog)->reject();
    });
    window_->OptionsCommand();
    // Still unset if no dialog opened or nothing in it had the focus. This check must come before
    // the value is read.
    QVERIFY(focused);
    QCOMPARE(*focused, QStringLiteral("editorFontButton"));
  }

  // However long the path, the File menu stays narrower than the screen.
  void recentFileMenuFitsTheScreen() {
    // The letters of the file name take two bytes each in UTF-8: 110 make 220, and 224 with the
    // extension, which fits the usual limit of 255 bytes for a name.
    const QString deep = dir_->filePath(QString(40, u'п') + "/" + QString(40, u'к') + "/" + QString(110, u'ф'));
    QVERIFY(QDir().mkpath(QFileInfo(deep).path()));
    WriteBytes(deep + ".t16", NumberedLines(1));
    QVERIFY(window_->LoadDocument(deep + ".t16"));
    if (!PlatformHasFonts()) QSKIP("no fonts to measure the menu with");
    QMenu* file = window_->menuBar()->actions().at(0)->menu();
    // sizeHint() works the width out from the items, so the menu need not be opened.
    QVERIFY2(file->sizeHint().width() < window_->screen()->availableGeometry().width(),
             qPrintable(QString::number(file->sizeHint().width())));
  }

  void options_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("modified");
    QTest::newRow("OK, document unchanged") << true << false;
    QTest::newRow("OK, document modified") << true << true;
    QTest::newRow("Cancel") << false << true;
  }
  void options() {
    QFETCH(bool, accept);
    QFETCH(bool, modified);
    if (!PlatformHasFonts()) QSKIP("no fonts for the fields to name");
    if (modified) window_->editor()->insertPlainText(QStringLiteral("ФЛАГ а;"));
    const AppSettings before = window_->settings();
    const QFont editorBefore = window_->editor()->font();
    const QString paneFamily = QFontInfo(window_->messagePane()->list()->font()).family();
    QFont big(QStringLiteral("DejaVu Sans Mono"));
    big.setPointSize(36);
    big.setBold(true);
    QFont slanted(QStringLiteral("DejaVu Sans"));
    slanted.setPointSize(12);
    slanted.setItalic(true);
    slanted.setBold(true);
    // Answers to the two font requests, used in the order of the clicks below: the editor's button
    // first, then the pane's.
    dialogs_->fonts = {big, slanted};

    QStringList fields;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Параметры"));
      // Read twice, before and after the fonts are chosen, so fields ends with four entries.
      fields << dialog->editorFontField()->text() << dialog->messageFontField()->text();
      QTest::mouseClick(dialog->editorFontButton(), Qt::LeftButton);
      QTest::mouseClick(dialog->messageFontButton(), Qt::LeftButton);
      dialog->openLastSavedBox()->setChecked(true);
      fields << dialog->editorFontField()->text() << dialog->messageFontField()->text();
      if (accept) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    window_->OptionsCommand();

    // The fields name the families the editor and the pane are drawn with,
    // not the "Courier" of a fresh installation that the system lacks.
    const QString editorFamily = QFontInfo(editorBefore).family();
    // The last field says bold but not italic, although the chosen font is both: a field names
    // family, size and weight.
    QCOMPARE(fields, (QStringList{editorFamily + ", 10", paneFamily + ", 10", "DejaVu Sans Mono, 36, полужирный",
                                  "DejaVu Sans, 12, полужирный"}));
    // The font dialog starts from the record, at its size.
    QCOMPARE(dialogs_->fontRequests.at(0).pointSize(), 10);
    // Changing fonts is no edit of the document, so its modified flag stays as it was.
    QCOMPARE(window_->editor()->document()->isModified(), modified);
    QSettings settings;
    // After Cancel nothing has changed and nothing is stored: the settings do not even contain a
    // group.
    if (!accept) {
      QCOMPARE(window_->settings(), before);
      QCOMPARE(window_->editor()->font(), editorBefore);
      QVERIFY(settings.childGroups().isEmpty());
      return;
    }
    QCOMPARE(settings.value("Settings/EditorFontName").toString(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(settings.value("Settings/EditorFontSize").toInt(), 36);
    QCOMPARE(settings.value("Settings/EditorFontCharset").toInt(), 204);
    QCOMPARE(settings.value("Settings/MsgFontName").toString(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(settings.value("Settings/MsgFontSize").toInt(), 12);
    QCOMPARE(settings.value("Settings/OpenLastSaved").toInt(), 1);
    // At once: the editor at 36 points and never bold, the pane bold italic.
    QCOMPARE(window_->editor()->font().pointSize(), 36);
    QCOMPARE(window_->editor()->font().bold(), false);
    const QFont pane = window_->messagePane()->list()->font();
    QCOMPARE(pane.pointSize(), 12);
    QVERIFY(pane.bold() && pane.italic());
    // At the next start 36 points fall back to 10 and the weight is gone.
    MainWindow next(*dialogs_);
    QCOMPARE(next.editor()->font().pointSize(), 10);
    QCOMPARE(next.messagePane()->list()->font().bold(), false);
    QCOMPARE(next.settings().openLastSaved, true);
  }

  void contextHelpPrompt() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->findChild<QAction*>("actionContextHelp")->trigger();
    QCOMPARE(window_->idleLabel()->text(), QStringLiteral("Выберите команду или объект"));
    // Leaving the mode must bring the usual text back to the status bar.
    QWhatsThis::leaveWhatsThisMode();
    QCOMPARE(window_->idleLabel()->text(), QStringLiteral("Для получения справки нажмите F1"));
  }

  // New and Open first empty and hide the pane, also when the user then
  // keeps the document.
  void newAndOpenClearThePane_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("New") << "actionNew";
    QTest::newRow("Open") << "actionOpen";
  }
  void newAndOpenClearThePane() {
    QFETCH(QString, command);
    QVERIFY(window_->LoadDocument(fileA_));
    window_->editor()->insertPlainText(QStringLiteral("x"));
    window_->messagePane()->list()->addItem(QStringLiteral("line"));
    window_->ShowMessagePane();
    // Queued for both commands, though only Open has a use for a file name.
    dialogs_->fileNames.push_back(fileB_);
    dialogs_->answers.push_back(BoxAnswer::Cancel);
    window_->findChild<QAction*>(command)->trigger();
    // The pane is empty and hidden although the question was answered with Cancel and the document
    // stayed: it is cleared before the user is asked.
    QVERIFY(!window_->messagePaneVisible());
    QCOMPARE(window_->messagePane()->list()->count(), 0);
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Сохранить изменения в a.t16?"));
    QCOMPARE(dialogs_->boxes[0].buttons, BoxButtons::YesNoCancel);
    QCOMPARE(window_->document().path(), fileA_);
    QVERIFY(window_->editor()->document()->isModified());

    // The second round answers No, so the command goes through: New ends with a document without a
    // path, Open with b.t16.
    dialogs_->fileNames.push_back(fileB_);
    dialogs_->answers.push_back(BoxAnswer::No);
    window_->findChild<QAction*>(command)->trigger();
    QCOMPARE(window_->document().path(), command == "actionNew" ? QString() : fileB_);
    QVERIFY(!window_->editor()->document()->isModified());
    // Not saving means that the typed x never reached the file on disk.
    QCOMPARE(ReadBytes(fileA_), NumberedLines(20));
  }

  // The language references ship inside the program, the Russian one first.
  void helpShowsTheReference_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("word");
    QTest::newRow("Russian") << 0 << "language.ru.md" << "ШС_СРАБОТАЛ";
    QTest::newRow("English") << 1 << "language.md" << "SHL_NORMA";
  }
  void helpShowsTheReference() {
    QFETCH(int, language);
    QFETCH(QString, file);
    QFETCH(QString, word);
    window_->findChild<QAction*>("actionHelp")->trigger();
    QVERIFY(window_->helpWindow() && window_->helpWindow()->isVisible());
    HelpWindow* help = window_->helpWindow();
    QCOMPARE(help->languageBox()->currentText(), QStringLiteral("Русский"));
    help->languageBox()->setCurrentIndex(language);
    QFile reference(QStringLiteral(T16_SOURCE_DIR "/docs/") + file);
    QVERIFY(reference.open(QIODevice::ReadOnly));
    // The first line of the reference is its Markdown title; mid(2) cuts off the "# " before it.
    const QString heading = QString::fromUtf8(reference.readLine()).mid(2).trimmed();
    QVERIFY(help->browser()->toPlainText().startsWith(heading));
    // The contents: the title with its numbered sections under it.
    QCOMPARE(help->contents()->topLevelItemCount(), 1);
    QTreeWidgetItem* title = help->contents()->topLevelItem(0);
    QCOMPARE(title->text(0), heading);
    QVERIFY(title->childCount() >= 4);
    QTreeWidgetItem* last = title->child(title->childCount() - 1);
    // Emitted in place of a real click on the last section; the browser's caret must then stand on
    // that section's heading.
    emit help->contents()->itemClicked(last, 0);
    QCOMPARE(help->browser()->textCursor().block().text(), last->text(0));
    QVERIFY(help->FindInReference(word));
    QCOMPARE(help->browser()->textCursor().selectedText(), word);
    // A search without a match reports false.
    QVERIFY(!help->FindInReference(QStringLiteral("no such words in it")));
  }

  // An example opens from the help window as a new, unsaved document.
  void helpOpensAnExample() {
    window_->findChild<QAction*>("actionHelp")->trigger();
    QComboBox* examples = window_->helpWindow()->exampleBox();
    const int index = examples->findText(QStringLiteral("guarded_zone_ru.t16"));
    // Entry 0 is not an example, so a real one has an index above 0; findText gives -1 for a
    // missing name and fails here as well.
    QVERIFY(index > 0);
    QVERIFY(examples->findText(QStringLiteral("split/main.t16")) > 0);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice by the user,
    // so the signal is sent by hand.
    emit examples->activated(index);
    QFile original(QStringLiteral(T16_EXAMPLES_DIR "/guarded_zone_ru.t16"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(window_->editor()->toPlainText(), DecodeSource(original.readAll()).text);
    QVERIFY(window_->document().path().isEmpty());
    // Modified and without a path, the example cannot be lost without a question and is not tied
    // to any file. The box goes back to entry 0, which lets the same example be chosen again.
    QVERIFY(window_->editor()->document()->isModified());
    QCOMPARE(examples->currentIndex(), 0);
  }

  void optionsOkWithoutChangesWritesAllSeven() {
    // Accepts the dialog as soon as its event loop runs, with no field touched.
    QTimer::singleShot(0, this, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
    window_->OptionsCommand();
    QSettings settings;
    settings.beginGroup("Settings");
    QCOMPARE(settings.childKeys().size(), 7);
    // The name stored is the one on record, Courier, even where the dialog's field shows the
    // family really drawn because the system lacks that font.
    QCOMPARE(settings.value("EditorFontName").toString(), QStringLiteral("Courier"));
    QCOMPARE(settings.value("MsgFontSize").toInt(), 10);
    QCOMPARE(settings.value("OpenLastSaved").toInt(), 0);
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString fileA_;
  QString fileB_;
  // Declared before the window, which refers to them, so that they are destroyed after it.
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<MainWindow> window_;
};

T16_APP_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
