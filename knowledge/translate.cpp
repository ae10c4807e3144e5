/*
 * Rewrites a source from one keyword vocabulary to the other while leaving the rest byte for byte
 * as it was. Translate scans a copy whose comments are blanked but takes its output from the
 * original, so offsets in the two must stay equal. A first pass gathers the names that #define
 * introduces; the second replaces words that OtherSpelling can translate and that are not among
 * them.
 */
#include "knowledge/translate.h"

#include <set>

#include "compiler/parser/keywords.h"
#include "compiler/parser/lexer.h"
#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/source_text.h"
#include "compiler/frontend/vocabulary.h"

namespace t16::knowledge {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The source with every comment blanked, byte for byte, as the scan sees it.
std::string WithoutComments(std::string_view source) {
  std::string text(source);
  for (CommentSpan comment = NextComment(text, 0); comment.begin != std::string::npos;
       comment = NextComment(text, comment.end)) {
    for (std::size_t i = comment.begin; i < comment.end; ++i) {
      // Newlines survive so that a directive still ends on its own line; blanking in place keeps
      // the length.
      if (text[i] != '\n') text[i] = ' ';
    }
  }
  return text;
}

// Without a newline, find returns npos, the largest value, and the minimum becomes the text's
// size.
std::size_t LineEnd(std::string_view text, std::size_t from) { return std::min(text.find('\n', from), text.size()); }

// The name a #define at position (just after its word) defines.
std::string_view DefinedName(std::string_view text, std::size_t position) {
  while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
  const std::size_t start = position;
  while (position < text.size() && !IsBlank(text[position])) ++position;
  return text.substr(start, position - start);
}

// The other spelling of a word in the language to, when it reads back as the
// same keyword or constant; empty otherwise.
std::string_view OtherSpelling(std::string_view word, SpellingLanguage to) {
  const SpellingLanguage from = LanguageOf(word);
  if (from == SpellingLanguage::kNone || from == to) return {};
  // A keyword first, as the lexer reads a word.
  if (const VocabularyEntry* keyword = FindKeyword(word)) {
    for (const VocabularyEntry& row : KeywordTable()) {
      if (row.value != keyword->value || LanguageOf(row.code) != to) continue;
      const VocabularyEntry* back = FindKeyword(row.code);
      // The first row in the target language decides. If its spelling does not read back as the
      // same keyword, the word stays untranslated and later rows are not tried.
      return back && back->value == keyword->value ? std::string_view(row.code) : std::string_view();
    }
  } else if (const VocabularyEntry* constant = FindNamedConstant(word)) {
    for (const VocabularyEntry& row : NamedConstantTable()) {
      if (row.group != constant->group || row.value != constant->value || LanguageOf(row.code) != to) continue;
      // Keywords are looked up before constants, so a constant's spelling that is also a keyword
      // would change meaning and is refused.
      const VocabularyEntry* back = FindKeyword(row.code) ? nullptr : FindNamedConstant(row.code);
      const bool same = back && back->group == row.group && back->value == row.value;
      return same ? std::string_view(row.code) : std::string_view();
    }
  }
  return {};
}

}  // namespace

std::string Translate(std::string_view source, Language to) {
  const SpellingLanguage target = to == Language::kRussian ? SpellingLanguage::kRussian : SpellingLanguage::kEnglish;
  const std::string text = WithoutComments(source);
  // Holds views into text, which must not change from here on. It is filled before translating, so
  // a word used above its #define is left alone too.
  std::set<std::string_view> defined;
  for (std::size_t hash = text.find('#'); hash != std::string::npos; hash = text.find('#', hash + 1)) {
    std::size_t position = hash + 1;
    if (ReadDirectiveWord(text, position) == Directive::kDefine) defined.insert(DefinedName(text, position));
  }

  std::string out;
  out.reserve(source.size() + source.size() / 4);
  // The end of the source already written out. For a word at 5 to 8, bytes up to 5 are copied, the
  // new spelling is added and this becomes 8.
  std::size_t copied = 0;
  bool inQuotes = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '"') {
      // Opening a string jumps to its closing quote, which the next round reads and toggles back.
      // An unclosed string runs to the end of the text.
      inQuotes = !inQuotes;
      ++i;
      // A string's content runs to the closing quote, newlines and all.
      if (inQuotes) i = std::min(text.find('"', i), text.size());
    } else if (c == '#') {
      std::size_t position = i + 1;
      switch (ReadDirectiveWord(text, position)) {
        case Directive::kInclude:
        case Directive::kLine:
          // The rest of the line is skipped, so a file name that contains a keyword is not
          // translated.
          i = LineEnd(text, position);
          break;
        case Directive::kDefine:
          // The name stays; the value is read as source.
          while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
          while (position < text.size() && !IsBlank(text[position])) ++position;
          // Scanning resumes right after the name, so keywords in the value are translated like
          // any others.
          i = position;
          break;
        case Directive::kNone:
          i = TokenEnd(text, i);
          break;
      }
    } else {
      // TokenEnd has to return more than i here, or the loop would not advance.
      const std::size_t end = TokenEnd(text, i);
      const std::string_view word = std::string_view(text).substr(i, end - i);
      const std::string_view other = defined.count(word) ? std::string_view() : OtherSpelling(word, target);
      if (!other.empty()) {
        out.append(source.substr(copied, i - copied));
        out.append(other);
        copied = end;
      }
      i = end;
    }
  }
  // Copies what follows the last replacement, or the whole source when there was none.
  out.append(source.substr(copied));
  return out;
}

}  // namespace t16::knowledge
