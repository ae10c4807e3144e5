// The editor's text as a check takes it: after every kind of edit the pieces
// joined are the document's text, edits across the pieces' seams and in the
// last block included, and a copy taken before an edit keeps the old text.
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

#include "tests/app/app_test_support.h"
#include "app/highlighter.h"
#include "app/main_window.h"
#include "app/text_pieces.h"

namespace t16 {

namespace {

constexpr int kSeam = static_cast<int>(DocumentText::kPieceChars);

// About five pieces of program lines, Cyrillic in them.
QString Program() {
  QString text;
  for (int i = 0; text.size() < 5 * kSeam; ++i) text += QStringLiteral("    ФЛАГ f%1; // строка %1\n").arg(i);
  return text;
}

void Replace(QTextDocument& document, int from, int to, const QString& text) {
  QTextCursor cursor(&document);
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  cursor.insertText(text);
}

int End(QTextDocument& document) { return document.characterCount() - 1; }

}  // namespace

class TextPiecesTest : public QObject {
  Q_OBJECT

 private slots:
  void thePiecesFollowEveryEdit() {
    struct Case {
      const char* name;
      std::function<void(QTextDocument&)> edit;
    };
    const Case cases[] = {
        {"a letter at a seam", [](QTextDocument& d) { Replace(d, kSeam, kSeam, "x"); }},
        {"a letter just before a seam", [](QTextDocument& d) { Replace(d, kSeam - 1, kSeam - 1, "ж"); }},
        {"a line break", [](QTextDocument& d) { Replace(d, 100, 100, "\n"); }},
        {"a deletion over three pieces", [](QTextDocument& d) { Replace(d, kSeam - 5, 3 * kSeam + 5, ""); }},
        {"a paste of many lines", [](QTextDocument& d) { Replace(d, 2 * kSeam + 3, 2 * kSeam + 3, Program()); }},
        {"a selection replaced", [](QTextDocument& d) { Replace(d, 10, kSeam + 10, "СООБЩЕНИЕ"); }},
        {"typing at the end", [](QTextDocument& d) { Replace(d, End(d), End(d), "FLAG g;"); }},
        {"the last line removed", [](QTextDocument& d) {
           Replace(d, d.lastBlock().position(), End(d), "");
         }},
        {"the last line break removed", [](QTextDocument& d) { Replace(d, End(d) - 1, End(d), ""); }},
        {"all of it removed", [](QTextDocument& d) { Replace(d, 0, End(d), ""); }},
        {"undo", [](QTextDocument& d) {
           Replace(d, 5, 2 * kSeam, "");
           d.undo();
         }},
        {"redo", [](QTextDocument& d) {
           Replace(d, 5, 2 * kSeam, "y");
           d.undo();
           d.redo();
         }},
        {"the whole text set", [](QTextDocument& d) { d.setPlainText(QStringLiteral("FLAG a;\nFLAG b;")); }},
        {"an empty text set", [](QTextDocument& d) { d.setPlainText(QString()); }},
    };
    for (const Case& c : cases) {
      QPlainTextEdit editor;
      QTextDocument& document = *editor.document();
      Highlighter highlighter(&document, LanguageVocabulary());  // its format changes come through as changes too
      document.setPlainText(Program());
      DocumentText text(&document);
      QCOMPARE(Joined(text.pieces()), document.toRawText());
      c.edit(document);
      QVERIFY2(Joined(text.pieces()) == document.toRawText(), c.name);
      for (const auto& piece : text.pieces()) {
        QVERIFY2(!piece->isEmpty() && piece->size() <= 2 * DocumentText::kPieceChars, c.name);
      }
    }
  }

  void aCopyTakenBeforeAnEditKeepsTheOldText() {
    QPlainTextEdit editor;
    QTextDocument& document = *editor.document();
    document.setPlainText(Program());
    DocumentText text(&document);
    const TextPieces copy = text.pieces();
    const QString before = document.toRawText();
    Replace(document, kSeam, kSeam + 1, "z");
    Replace(document, 0, 0, "ВЕРСИЯ = 2.1;\n");
    QCOMPARE(Joined(copy), before);
    QCOMPARE(Joined(text.pieces()), document.toRawText());
    // Only the pieces the edits touched were made again.
    int shared = 0;
    for (const auto& piece : text.pieces()) shared += std::count(copy.begin(), copy.end(), piece) > 0 ? 1 : 0;
    QVERIFY2(shared >= static_cast<int>(copy.size()) - 2, qPrintable(QString::number(shared)));
  }
};

}  // namespace t16

T16_APP_TEST_MAIN(t16::TextPiecesTest)
#include "test_text_pieces.moc"
