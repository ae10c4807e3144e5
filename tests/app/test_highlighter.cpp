// Highlighting reads the text as the compiler does: keywords and constants
// of both spellings from the compiler's own tables, numbers that stop at a
// letter, string literals over several lines, comments also inside strings,
// and the three directives.
#include <QAbstractTextDocumentLayout>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "tests/app/app_test_support.h"
#include "app/editor_view.h"
#include "app/highlighter.h"
#include "app/main_window.h"

using namespace t16;

namespace {

// One letter a character: K keyword, C constant, N number, S string,
// R comment, D directive, '.' plain.
QString Classes(const QTextBlock& block) {
  const std::pair<TokenClass, QChar> kinds[] = {
      {TokenClass::Keyword, u'K'}, {TokenClass::Constant, u'C'}, {TokenClass::Number, u'N'},
      {TokenClass::String, u'S'},  {TokenClass::Comment, u'R'},  {TokenClass::Directive, u'D'},
  };
  QString map(block.length() - 1, u'.');
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    for (const auto& [kind, letter] : kinds) {
      if (range.format != Highlighter::FormatFor(kind)) continue;
      for (int i = range.start; i < range.start + range.length; ++i) map[i] = letter;
    }
  }
  return map;
}

// Enough lines for several slices, with comments and strings that run over
// lines, so that every slice has to start from where the one before ended.
QString ManyBlocks() {
  QStringList lines;
  for (int k = 0; k < 1500; ++k) {
    lines << QStringLiteral("ЕСЛИ (a%1 == SHL_NORMA) ИНАЧЕ 12; // ФЛАГ").arg(k);
    if (k % 97 == 0) lines << QStringLiteral("/* ЕСЛИ") << QStringLiteral("7 */ if 3");
    if (k % 131 == 0) lines << QStringLiteral("\"строка // ФЛАГ") << QStringLiteral("ЕСЛИ\" flag 5");
  }
  lines << QStringLiteral("ФЛАГ f; 42");
  return lines.join(u'\n');
}

// Each block's formats and state as a highlighter attached beforehand gives
// them, the whole text at once.
void CompareWithEager(const QTextDocument& lazy) {
  QTextDocument eager;
  eager.documentLayout();
  Highlighter highlighter(&eager, LanguageVocabulary());
  eager.setPlainText(lazy.toPlainText());
  QCOMPARE(lazy.blockCount(), eager.blockCount());
  for (QTextBlock a = lazy.begin(), b = eager.begin(); a.isValid(); a = a.next(), b = b.next()) {
    const QByteArray where = "block " + QByteArray::number(a.blockNumber());
    QVERIFY2(a.layout()->formats() == b.layout()->formats(), where.constData());
    QVERIFY2(a.userState() == b.userState(), where.constData());
  }
}

}  // namespace

class HighlighterTest : public QObject {
  Q_OBJECT

 private slots:
  void vocabularyComesFromTheCompiler() {
    const Vocabulary& words = LanguageVocabulary();
    for (const char* keyword : {"ЕСЛИ", "if", "IF", "ИНАЧЕ", "функция", "ШЛЕЙФ", "И", "OR", "НЕ", "ТекСостШлейфаКМ2"}) {
      QVERIFY2(words.keywords.contains(QString::fromUtf8(keyword)), keyword);
    }
    for (const char* constant : {"SHL_NORMA", "ШС_НОРМА", "FLёAG_STATE_2", "ВКЛЮЧИТЬ_ВЫХОД"}) {
      QVERIFY2(words.constants.contains(QString::fromUtf8(constant)), constant);
    }
    for (const char* none : {"end", "==", "!", "FLAG_STATE_2", "флаг"}) {
      QVERIFY2(!words.keywords.contains(QString::fromUtf8(none)) && !words.constants.contains(QString::fromUtf8(none)),
               none);
    }
  }

  void classes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* text, const char* expected) {
      QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
    };
    row("keywords and a constant, both spellings", "ЕСЛИ (a == SHL_NORMA) ИНАЧЕ if (ШС_НОРМА)",
        "KKKK.......CCCCCCCCC..KKKKK.KK..CCCCCCCC.");
    row("case matters", "Flag flag FLAG ФЛАГ", "..........KKKK.KKKK");
    row("a name that merely contains a keyword", "ЕСЛИ1 x_ЕСЛИ", "............");
    row("numbers stop at a letter", "12abc a12 7;", "NN........N.");
    row("line comment", "ФЛАГ f; // ЕСЛИ 12", "KKKK....RRRRRRRRRR");
    row("block comment over lines", "a /* ЕСЛИ\n12 */ 5 /*/ b */", "..RRRRRRR\nRRRRR.N.RRRRRRRR");
    row("string over lines", "\"ЕСЛИ 12\nпродолжение\" 3", "SSSSSSSS\nSSSSSSSSSSSS.N");
    row("a comment inside a string", "\"текст // ЕСЛИ\"", "SSSSSSSRRRRRRRR");
    row("directives", "#include \"a.t16\"\n  #define MAX 10\n#line 4 \"b\"\nx#define y",
        "DDDDDDDD.SSSSSSS\n..DDDDDDD.....NN\nDDDDD.N.SSS\n..........");
    row("a hash that is no directive", "#includes #   define x", "..........DDDDDDDDDD..");
  }
  void classes() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QTextDocument document;
    document.documentLayout();  // as in the editor: changes reach the highlighter through the layout
    Highlighter highlighter(&document, LanguageVocabulary());
    document.setPlainText(text);
    QStringList actual;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) actual << Classes(block);
    QCOMPARE(actual.join(u'\n'), expected);
  }

  // An edit that opens a comment recolours the lines after it.
  void editReachesFollowingLines() {
    QTextDocument document;
    document.documentLayout();  // as in the editor: changes reach the highlighter through the layout
    Highlighter highlighter(&document, LanguageVocabulary());
    document.setPlainText(QStringLiteral("a\nЕСЛИ\n*/ 1"));
    QCOMPARE(Classes(document.findBlockByNumber(1)), QStringLiteral("KKKK"));
    QTextCursor(document.findBlockByNumber(0)).insertText(QStringLiteral("/*"));
    QCOMPARE(Classes(document.findBlockByNumber(1)), QStringLiteral("RRRR"));
    QCOMPARE(Classes(document.findBlockByNumber(2)), QStringLiteral("RR.N"));
  }

  // A whole text set at once is coloured in slices; in the end every block
  // looks as if it had been coloured at once, also after edits made while
  // the slices ran, both before and after the slice that was next.
  void slicesEndAsEagerColouring_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("before");
    QTest::newRow("as opened") << false << QString();
    QTest::newRow("edited meanwhile") << true << QString();
    QTest::newRow("in place of a coloured text") << false << QStringLiteral("/* ЕСЛИ\n\"ФЛАГ\n12");
  }
  void slicesEndAsEagerColouring() {
    QFETCH(bool, edit);
    QFETCH(QString, before);
    EditorView view;
    if (!before.isEmpty()) {
      view.SetSourceText(before);
      QTRY_VERIFY(!view.HighlightingPending());
    }
    view.SetSourceText(ManyBlocks());
    QVERIFY(view.HighlightingPending());
    QTextDocument& document = *view.document();
    QCOMPARE(document.lastBlock().layout()->formats().size(), 0);
    if (edit) {
      QCoreApplication::processEvents();  // at least one slice
      QTextCursor(document.findBlockByNumber(3)).insertText(QStringLiteral("/*"));
      QTextCursor(document.findBlockByNumber(900)).insertText(QStringLiteral("*/ "));
      QTextCursor cut(document.findBlockByNumber(1200));
      cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 40);
      cut.insertText(QStringLiteral("\"ЕСЛИ\n"));
    }
    QTRY_VERIFY(!view.HighlightingPending());
    CompareWithEager(document);
  }

  // What the window shows is coloured before the slices reach it.
  void shownBlockIsColouredFirst() {
    EditorView view;
    view.resize(600, 400);
    view.show();
    view.SetSourceText(ManyBlocks());
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QPixmap shot(view.viewport()->size());
    view.viewport()->render(&shot);
    QVERIFY(view.HighlightingPending());
    QCOMPARE(Classes(view.document()->lastBlock()), QStringLiteral("KKKK....NN"));
    const QTextBlock middle = view.document()->findBlockByNumber(view.document()->blockCount() / 2);
    QCOMPARE(Classes(middle), QString(middle.length() - 1, u'.'));
  }
};

T16_APP_TEST_MAIN(HighlighterTest)
#include "test_highlighter.moc"
