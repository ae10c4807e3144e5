// Find, find next and replace in the editor, its line breaks, and printing.
#include <QPageLayout>
#include <QPrinter>
#include <QRadioButton>
#include <QTextBlock>

#include <QLineEdit>
#include <QTextLayout>

#include "tests/app/app_test_support.h"
#include "app/editor_view.h"
#include "app/find_dialog.h"
#include "app/main_window.h"

using namespace t16;

class EditorTest : public QObject {
  Q_OBJECT

 private slots:
  void find_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("found");  // start of the selection, -1 none
    QTest::newRow("forward") << "ФЛАГ а; ФЛАГ б;" << 1 << "ФЛАГ" << false << false << false << 8;
    QTest::newRow("wraps around") << "ФЛАГ а; ФЛАГ б;" << 10 << "ФЛАГ" << false << false << false << 0;
    QTest::newRow("backwards") << "ФЛАГ а; ФЛАГ б;" << 15 << "флаг" << false << false << true << 8;
    QTest::newRow("case") << "флаг ФЛАГ" << 0 << "ФЛАГ" << true << false << false << 5;
    QTest::newRow("whole word") << "ФЛАГИ ФЛАГ" << 0 << "ФЛАГ" << false << true << false << 6;
    QTest::newRow("not there") << "ФЛАГ а;" << 0 << "ТАЙМЕР" << false << false << false << -1;
  }
  void find() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, backwards);
    QFETCH(int, found);
    EditorView editor;
    editor.setPlainText(text);
    QTextCursor cursor(editor.document());
    cursor.setPosition(caret);
    editor.setTextCursor(cursor);
    QCOMPARE(editor.FindText({needle, matchCase, wholeWord, backwards}), found >= 0);
    if (found >= 0) {
      QCOMPARE(editor.textCursor().selectionStart(), found);
      QCOMPARE(editor.textCursor().selectedText().compare(needle, Qt::CaseInsensitive), 0);
    } else {
      QCOMPARE(editor.textCursor().position(), caret);
    }
  }

  void replace() {
    EditorView editor;
    editor.setPlainText(QStringLiteral("a1 a2 a3"));
    const SearchRequest request{QStringLiteral("a"), false, false, false};
    QVERIFY(editor.FindText(request));
    QVERIFY(editor.ReplaceText(request, QStringLiteral("ШС")));  // replaces the match, selects the next
    QCOMPARE(editor.toPlainText(), QStringLiteral("ШС1 a2 a3"));
    QCOMPARE(editor.textCursor().selectionStart(), 4);
    // One undo step takes a whole Replace All back.
    QCOMPARE(editor.ReplaceAll(request, QStringLiteral("b")), 2);
    QCOMPARE(editor.toPlainText(), QStringLiteral("ШС1 b2 b3"));
    editor.undo();
    QCOMPARE(editor.toPlainText(), QStringLiteral("ШС1 a2 a3"));
    // A replacement that holds the needle is not replaced again.
    QCOMPARE(editor.ReplaceAll(request, QStringLiteral("aa")), 2);
    QCOMPARE(editor.toPlainText(), QStringLiteral("ШС1 aa2 aa3"));
  }

  // The Replace dialog shows no direction: it searches down, also after Find
  // was set to search up.
  void replaceSearchesDown() {
    EditorView editor;
    editor.setPlainText(QStringLiteral("a1 a2 a3"));
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);  // the selection becomes the pattern
    FindDialog dialog(&editor);
    dialog.ShowFind();
    auto* up = dialog.findChild<QRadioButton*>();
    QVERIFY(up && up->text() == QStringLiteral("&Вверх"));
    up->setChecked(true);
    dialog.ShowReplace();
    cursor.setPosition(4);
    editor.setTextCursor(cursor);
    QVERIFY(dialog.FindNext());
    QCOMPARE(editor.textCursor().selectionStart(), 6);
    dialog.ShowFind();
    QVERIFY(dialog.FindNext());
    QCOMPARE(editor.textCursor().selectionStart(), 3);
  }

  // The dialog never covers the match it has just selected: put over it,
  // it moves off that line.
  void findDialogMovesAsideFromTheMatch() {
    EditorView editor;
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << QStringLiteral("ФЛАГ ф%1;").arg(i);
    lines[20] = QStringLiteral("ТРЕВОГА;");
    editor.setPlainText(lines.join(u'\n'));
    editor.resize(600, 500);
    editor.move(100, 100);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    FindDialog dialog(&editor);
    dialog.ShowFind();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QLineEdit*>()->setText(QStringLiteral("ТРЕВОГА"));
    editor.moveCursor(QTextCursor::Start);
    editor.ensureCursorVisible();
    // Over the middle of the editor, where line 21 will show.
    const QPoint middle = editor.viewport()->mapToGlobal(QPoint(0, editor.viewport()->height() / 2));
    dialog.move(middle.x() + 20, middle.y() - dialog.frameGeometry().height() / 2);
    QVERIFY(dialog.FindNext());
    const QRect caret = editor.cursorRect();
    const QRect line(editor.viewport()->mapToGlobal(QPoint(0, caret.top())),
                     QSize(editor.viewport()->width(), caret.height()));
    QTRY_VERIFY2(!dialog.frameGeometry().intersects(line),
                 qPrintable(QStringLiteral("dialog %1,%2 %3x%4, line at %5")
                                .arg(dialog.frameGeometry().x()).arg(dialog.frameGeometry().y())
                                .arg(dialog.frameGeometry().width()).arg(dialog.frameGeometry().height())
                                .arg(line.top())));
  }

  // Shift+Enter breaks the line as Enter does, over a selection too: a line
  // of the editor is a line of the saved file, so a diagnostic's line
  // number finds its line.
  void shiftEnterStartsALine() {
    EditorView editor;
    editor.setPlainText(QStringLiteral("ФЛАГ а;\nЕСЛИ ;"));
    editor.moveCursor(QTextCursor::Start);
    editor.moveCursor(QTextCursor::EndOfBlock);
    editor.insertPlainText(QStringLiteral("?"));
    editor.moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
    editor.insertPlainText(QStringLiteral("ФЛАГ б;"));
    QCOMPARE(editor.SourceText(), QStringLiteral("ФЛАГ а;\nФЛАГ б;\nЕСЛИ ;"));
    QCOMPARE(editor.document()->blockCount(), 3);
    QVERIFY(editor.MarkLine(3));
    QCOMPARE(editor.markedBlock().text(), QStringLiteral("ЕСЛИ ;"));
  }

  // Keywords, names and a comment on the marked line are drawn in one font,
  // so that its underline runs at one height.
  void markedLineHasOneUnderline() {
    EditorView editor;
    editor.setPlainText(QStringLiteral("ФЛАГ а;\nЕСЛИ (б == ФЛАГ_1) в = ФЛАГ_0; // тревога"));
    QVERIFY(editor.MarkLine(2));
    const QTextBlock block = editor.document()->findBlockByNumber(1);
    const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
    QVERIFY(ranges.size() > 1);
    for (const QTextLayout::FormatRange& range : ranges) {
      QVERIFY(range.format.fontUnderline());
      QCOMPARE(range.format.fontItalic(), false);
      QCOMPARE(range.format.fontWeight(), int(QFont::Bold));
    }
  }

  // Half an inch on every side until the user sets other margins, which
  // printing then keeps; the text on the pages.
  void print_data() {
    QTest::addColumn<bool>("userMargins");
    QTest::newRow("default margins") << false;
    QTest::newRow("margins of Page Setup") << true;
  }
  void print() {
    QFETCH(bool, userMargins);
    QTemporaryDir dir;
    EditorView editor;
    QStringList lines;
    for (int i = 1; i <= 150; ++i) lines << QStringLiteral("ФЛАГ ф%1;").arg(i);
    editor.setPlainText(lines.join(u'\n'));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("print.pdf"));
    UseDefaultPrintMargins(&printer);
    const QMarginsF margins = userMargins ? QMarginsF(1.0, 0.75, 1.25, 0.5) : QMarginsF(0.5, 0.5, 0.5, 0.5);
    if (userMargins) printer.setPageMargins(margins, QPageLayout::Inch);
    editor.PrintTo(&printer);
    QCOMPARE(printer.pageLayout().margins(QPageLayout::Inch), margins);
    const QByteArray pdf = t16::test::ReadBytes(dir.filePath("print.pdf"));
    QVERIFY(pdf.startsWith("%PDF"));
    // 150 lines of 10 points need more than one page and fewer than four.
    const qsizetype pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ");
    QVERIFY2(pages >= 2 && pages <= 3, qPrintable(QString::number(pages)));
    QCOMPARE(editor.document()->isModified(), false);
  }
};

T16_APP_TEST_MAIN(EditorTest)
#include "test_editor.moc"
