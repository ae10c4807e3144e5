#include "app/highlighter.h"

#include <array>
#include <bitset>

#include <QColor>
#include <QTextDocument>
#include <QTimer>

#include "image/cp1251.h"

namespace t16 {

namespace {

// Looked up for every character of a file: one bit per UTF-16 unit.
std::bitset<65536> BuildLetterSet() {
  std::bitset<65536> letters;
  for (int byte = 1; byte < 256; ++byte) {
    if (!IsCp1251Letter(static_cast<unsigned char>(byte))) continue;
    const char raw = static_cast<char>(byte);
    const QString decoded = QString::fromStdString(Cp1251ToUtf8(std::string_view(&raw, 1)));
    if (decoded.size() == 1) letters.set(decoded.at(0).unicode());
  }
  return letters;
}

bool IsNameCharacter(QChar c) { return IsSourceLetter(c) || c.isDigit() || c == u'_'; }
// ASCII digits only, whereas IsNameCharacter() takes any Unicode decimal digit inside a name.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool StartsComment(const QString& text, int at) {
  return at + 1 < text.size() && text[at] == u'/' && (text[at + 1] == u'/' || text[at + 1] == u'*');
}

// About a millisecond of work between two turns of the event loop.
constexpr int kSliceBlocks = 400;

// The state of a block no pass has coloured yet.
constexpr int kNeverColoured = -1;

// The words a "#" may introduce, each followed by a blank or tab.
constexpr std::array<const char16_t*, 3> kDirectiveWords = {u"include", u"define", u"line"};

}  // namespace

bool IsSourceLetter(QChar c) {
  static const std::bitset<65536> letters = BuildLetterSet();
  return letters.test(c.unicode());
}

Highlighter::Highlighter(QTextDocument* document, const Vocabulary& vocabulary)
    : QSyntaxHighlighter(document), vocabulary_(vocabulary) {
  for (const TokenClass token : {TokenClass::Keyword, TokenClass::Constant, TokenClass::Number, TokenClass::String,
                                 TokenClass::Comment, TokenClass::Directive}) {
    formats_[static_cast<std::size_t>(token)] = FormatFor(token);
  }
}

QTextCharFormat Highlighter::FormatFor(TokenClass token) {
  QTextCharFormat format;
  switch (token) {
    case TokenClass::Keyword:
      format.setForeground(QColor(0, 0, 160));
      format.setFontWeight(QFont::Bold);
      break;
    case TokenClass::Constant: format.setForeground(QColor(128, 0, 128)); break;
    case TokenClass::Number: format.setForeground(QColor(0, 112, 112)); break;
    case TokenClass::String: format.setForeground(QColor(150, 80, 0)); break;
    case TokenClass::Comment:
      format.setForeground(QColor(0, 128, 0));
      format.setFontItalic(true);
      break;
    case TokenClass::Directive: format.setForeground(QColor(96, 96, 160)); break;
  }
  return format;
}

void Highlighter::SetMarkedBlock(const QTextBlock& block, const QTextCharFormat& format) {
  const QTextBlock previous = mark_.isNull() ? QTextBlock() : mark_.block();
  mark_ = block.isValid() ? QTextCursor(block) : QTextCursor();
  markFormat_ = format;
  if (previous.isValid()) HighlightNow(previous);
  if (block.isValid() && block != previous) HighlightNow(block);
}

// Watching the replacement would cost as much as colouring it: every block's
// text is read once more. The watch is QSyntaxHighlighter's own connection,
// made again under the name its header declares; were that name ever gone,
// the whole text is coloured at once as before.
void Highlighter::ReplaceText(const std::function<void()>& replace) {
  QTextDocument* watched = document();
  disconnect(watched, &QTextDocument::contentsChange, this, nullptr);
  replace();
  if (!connect(watched, SIGNAL(contentsChange(int,int,int)), this, SLOT(_q_reformatBlocks(int,int,int)))) {
    setDocument(nullptr);
    setDocument(watched);
    rehighlight();
    return;
  }
  frontier_ = QTextCursor();
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, &Highlighter::HighlightSlice);
}

void Highlighter::Show(const QTextBlock& block) {
  if (Waiting(block)) HighlightNow(block);
}

bool Highlighter::Waiting(const QTextBlock& block) const {
  if (!pending_ || block == now_ || block.userState() != kNeverColoured) return false;
  return frontier_.isNull() || block.blockNumber() > frontier_.blockNumber();
}

void Highlighter::HighlightNow(const QTextBlock& block) {
  now_ = block;
  rehighlightBlock(block);
  now_ = QTextBlock();
}

// Each block once, in order, so that every one starts from the state its
// predecessor really ends in; the frontier moves with the text as it is
// edited meanwhile.
void Highlighter::HighlightSlice() {
  if (!pending_ || !document()) return;
  QTextBlock block = frontier_.isNull() ? document()->begin() : frontier_.block();
  for (int n = 0; n < kSliceBlocks && block.isValid(); ++n, block = block.next()) {
    frontier_ = QTextCursor(block);
    rehighlightBlock(block);
  }
  if (!block.isValid()) {
    pending_ = false;
    frontier_ = QTextCursor();
    return;
  }
  frontier_ = QTextCursor(block);
  QTimer::singleShot(0, this, &Highlighter::HighlightSlice);
}

void Highlighter::highlightBlock(const QString& text) {
  // Left as it is, the state ends the run of blocks here.
  if (Waiting(currentBlock())) return;
  HighlightTokens(text);
  if (mark_.isNull() || currentBlock() != mark_.block()) return;
  for (int i = 0; i < text.size(); ++i) {
    QTextCharFormat merged = format(i);
    merged.merge(markFormat_);
    setFormat(i, 1, merged);
  }
}

void Highlighter::HighlightTokens(const QString& text) {
  setCurrentBlockState(kNormal);
  int i = 0;
  switch (previousBlockState()) {
    case kInComment: i = HighlightComment(text, 0, 0); break;
    case kInString: i = HighlightString(text, 0); break;
    default: break;
  }
  while (i < text.size()) {
    const QChar c = text[i];
    if (StartsComment(text, i)) {
      i = text[i + 1] == u'/' ? (setFormat(i, text.size() - i, Format(TokenClass::Comment)), int(text.size()))
                              : HighlightComment(text, i, i + 2);
    } else if (c == u'"') {
      setFormat(i, 1, Format(TokenClass::String));
      i = HighlightString(text, i + 1);
    } else if (c == u'#' && (i == 0 || IsBlank(text[i - 1]))) {
      i = HighlightDirective(text, i);
    } else if (IsSourceLetter(c) || c == u'_') {
      i = HighlightWord(text, i);
    } else if (IsDigit(c)) {
      i = HighlightNumber(text, i);
    } else {
      ++i;
    }
  }
}

// A block comment ends at the first "*/" whose "*" lies inside it, so "/*/"
// does not close it.
int Highlighter::HighlightComment(const QString& text, int from, int searchFrom) {
  const int end = static_cast<int>(text.indexOf(QStringLiteral("*/"), searchFrom));
  if (end < 0) {
    setFormat(from, text.size() - from, Format(TokenClass::Comment));
    setCurrentBlockState(kInComment);
    return static_cast<int>(text.size());
  }
  setFormat(from, end + 2 - from, Format(TokenClass::Comment));
  return end + 2;
}

// The content runs raw to the closing quote; only a comment cuts into it, as
// the compiler strips comments before it reads strings.
int Highlighter::HighlightString(const QString& text, int from) {
  int i = from;
  while (i < text.size() && text[i] != u'"' && !StartsComment(text, i)) ++i;
  if (i >= text.size()) {
    setFormat(from, i - from, Format(TokenClass::String));
    setCurrentBlockState(kInString);
    return i;
  }
  if (text[i] == u'"') {
    setFormat(from, i + 1 - from, Format(TokenClass::String));
    return i + 1;
  }
  setFormat(from, i - from, Format(TokenClass::String));
  // The comment hides the rest of the string from the compiler as well; what
  // follows the comment is still inside the literal.
  if (text[i + 1] == u'/') {
    setFormat(i, text.size() - i, Format(TokenClass::Comment));
    setCurrentBlockState(kInString);
    return static_cast<int>(text.size());
  }
  const int after = HighlightComment(text, i, i + 2);
  if (currentBlockState() == kInComment) return after;
  return HighlightString(text, after);
}

int Highlighter::HighlightWord(const QString& text, int from) {
  int end = from + 1;
  while (end < text.size() && IsNameCharacter(text[end])) ++end;
  const QString word = QString::fromRawData(text.constData() + from, end - from);
  if (vocabulary_.keywords.contains(word)) {
    setFormat(from, end - from, Format(TokenClass::Keyword));
  } else if (vocabulary_.constants.contains(word)) {
    setFormat(from, end - from, Format(TokenClass::Constant));
  }
  return end;
}

int Highlighter::HighlightNumber(const QString& text, int from) {
  int end = from + 1;
  while (end < text.size() && IsDigit(text[end])) ++end;
  setFormat(from, end - from, Format(TokenClass::Number));
  return end;
}

int Highlighter::HighlightDirective(const QString& text, int from) {
  int i = from + 1;
  while (i < text.size() && IsBlank(text[i])) ++i;
  for (const char16_t* word : kDirectiveWords) {
    const QString directive = QString::fromUtf16(word);
    const int end = i + static_cast<int>(directive.size());
    if (text.mid(i, directive.size()) == directive && end < text.size() && IsBlank(text[end])) {
      setFormat(from, end - from, Format(TokenClass::Directive));
      return end;
    }
  }
  return from + 1;
}

}  // namespace t16
