// Syntax highlighting of the configuration language in both spellings. It
// follows the compiler's own reading: comments are found everywhere, also
// between double quotes, and a string literal may run over several lines.
#pragma once

#include <array>
#include <functional>

#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

namespace t16 {

struct Vocabulary {
  QSet<QString> keywords;   // spellings that are words; punctuation is left plain
  QSet<QString> constants;  // the named constants
};

// The compiler's keyword and named-constant tables, converted to UTF-8.
const Vocabulary& LanguageVocabulary();

enum class TokenClass { Keyword, Constant, Number, String, Comment, Directive };

class Highlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  Highlighter(QTextDocument* document, const Vocabulary& vocabulary);

  static QTextCharFormat FormatFor(TokenClass token);

  // Draws a block with format laid over its own; an invalid block draws
  // none. Only the layout changes: the text, its undo history and its
  // modified flag stay as they are.
  void SetMarkedBlock(const QTextBlock& block, const QTextCharFormat& format);

  // Replaces the document's whole text by `replace`, which the highlighter
  // does not watch: the new text is coloured in order a slice of blocks at a
  // time from the event loop, and a block shown before its slice by Show.
  void ReplaceText(const std::function<void()>& replace);
  // Colours a block the slices have not reached yet, as its predecessor
  // leaves off; its slice colours it again in order.
  void Show(const QTextBlock& block);
  bool Pending() const { return pending_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  enum BlockState { kNormal = 0, kInComment = 1, kInString = 2 };

  void HighlightTokens(const QString& text);
  bool Waiting(const QTextBlock& block) const;
  void HighlightNow(const QTextBlock& block);
  void HighlightSlice();

  int HighlightComment(const QString& text, int from, int searchFrom);
  int HighlightString(const QString& text, int from);
  int HighlightWord(const QString& text, int from);
  int HighlightNumber(const QString& text, int from);
  int HighlightDirective(const QString& text, int from);

  const QTextCharFormat& Format(TokenClass token) const { return formats_[static_cast<std::size_t>(token)]; }

  const Vocabulary& vocabulary_;
  // FormatFor of every class, built once: a format per token would cost an
  // allocation each, hundreds of thousands when a large file opens.
  std::array<QTextCharFormat, 6> formats_;
  // A cursor rather than the block: it stays valid whatever edits follow.
  QTextCursor mark_;
  QTextCharFormat markFormat_;
  // While pending, the blocks before the frontier are coloured in order; a
  // block after it that was never coloured waits for its slice.
  bool pending_ = false;
  QTextCursor frontier_;
  QTextBlock now_;  // coloured at once although waiting
};

// A letter of Windows-1251: Latin, Cyrillic and the code page's other letters.
bool IsSourceLetter(QChar c);

}  // namespace t16
