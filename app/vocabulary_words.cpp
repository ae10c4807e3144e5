// The highlighter's words come from the compiler's own tables, so that the
// editor marks exactly what the compiler will read as a keyword or constant.
#include <QString>

#include "image/cp1251.h"
#include "app/highlighter.h"
#include "compiler/frontend/vocabulary.h"
#include "compiler/parser/keywords.h"

namespace t16 {

namespace {

QSet<QString> Spellings(std::span<const VocabularyEntry> table, bool wordsOnly) {
  QSet<QString> words;
  for (const VocabularyEntry& row : table) {
    const QString spelling = QString::fromStdString(Cp1251ToUtf8(row.code));
    if (spelling.isEmpty()) continue;
    if (wordsOnly && !(IsSourceLetter(spelling.at(0)) || spelling.at(0) == u'_')) continue;
    words.insert(spelling);
  }
  return words;
}

}  // namespace

const Vocabulary& LanguageVocabulary() {
  static const Vocabulary vocabulary{Spellings(KeywordTable(), true), Spellings(NamedConstantTable(), false)};
  return vocabulary;
}

}  // namespace t16
