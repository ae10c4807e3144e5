/*
 * Answers an editor's questions about one analysed program: what stands at a position, what may
 * complete there, what to show on hover, which edits rename a name, and the outline. Each query
 * reads the Analysis without changing it and keeps nothing between calls. Hover and rename start
 * from the token under the position, whose declaration index leads into analysis.declarations;
 * completion works from the last token before the word being typed. Completions and outline items
 * point into that vector, so the Analysis must outlive them unchanged. Program text is handled as
 * Windows-1251 and converted to UTF-8 for display.
 */
#include "knowledge/queries.h"

#include <algorithm>
#include <set>

#include "compiler/codegen/conditions.h"
#include "compiler/parser/keywords.h"
#include "compiler/parser/lexer.h"
#include "compiler/frontend/symbol_table.h"
#include "compiler/frontend/vocabulary.h"
#include "image/cp1251.h"
#include "knowledge/reference.h"

namespace t16::knowledge {

namespace {

// The keyword that declares each kind of element, by its token code.
// The noun is the window's own word for the kind (UTF-8), the same whichever
// vocabulary the program is written in.
struct KindToken {
  std::int32_t type;
  int token;
  const char* noun;
};
// A declaration type without a row here has no kind: KindKeyword and KindNoun then both return an
// empty string.
constexpr KindToken kKindTokens[] = {
    {kFunctionName, TOK_FUNCTION, "функция"},  {kLoop, TOK_KW_SHL, "шлейф"},
    {kKey, TOK_KW_KEY, "кнопка"},              {kOutput, TOK_KW_OUT, "выход"},
    {kFlag, TOK_KW_FLAG, "флаг"},              {kTime, TOK_KW_TIME, "время"},
    {kTimer, TOK_KW_TIMER, "таймер"},          {kMessage, TOK_KW_MESSAGE_TYPE, "сообщение"},
    {kEvent, TOK_KW_EVENT_TYPE, "событие"},    {kSavedFlag, TOK_KW_SFLAG, "сохраняемый флаг"},
};

// The result points into the static table, so it stays valid for the whole run; nullptr means the
// type has no row.
const KindToken* KindOf(const Declaration& declaration) {
  const auto* kind = std::find_if(std::begin(kKindTokens), std::end(kKindTokens),
                                  [&](const KindToken& k) { return k.type == declaration.type; });
  return kind == std::end(kKindTokens) ? nullptr : kind;
}

SpellingLanguage Of(Language language) {
  return language == Language::kRussian ? SpellingLanguage::kRussian : SpellingLanguage::kEnglish;
}

// Tests the first byte only. It drops keyword table rows that contain letters but begin with
// something no name can start with, which LanguageOf alone would let through.
bool IsWord(std::string_view spelling) {
  return !spelling.empty() && StartsName(static_cast<unsigned char>(spelling.front()));
}

int ColumnEnd(const Token& token) { return token.at.column + token.at.length; }

// The index of the last token of the file that ends at or before the
// position, or -1.
int LastTokenBefore(const Analysis& analysis, std::size_t file, int line, int column) {
  int last = -1;
  for (std::size_t i = 0; i < analysis.tokens.size(); ++i) {
    const Token& token = analysis.tokens[i];
    // A negative column marks a token with no place in the file's text, so it cannot be compared
    // with a position.
    if (token.at.file != file || token.at.column < 0) continue;
    // A token that ends exactly at the column counts: one at column 4 of length 3 ends at 7 and is
    // before column 7. The loop runs on, so the latest match in token order wins.
    if (token.at.line < line || (token.at.line == line && ColumnEnd(token) <= column)) last = static_cast<int>(i);
  }
  return last;
}

// The element and the comparison a constant completes, when the tokens
// before the word are `element ==`, `element =` or `Previous(element) ==`.
struct ConstantContext {
  // Null means no constant is expected here; the other two fields matter only when this is set.
  const Declaration* declaration = nullptr;
  bool assignment = false;
  int compareKind = codegen::kCompareValue;
};

ConstantContext ConstantContextBefore(const Analysis& analysis, int last) {
  // An index below zero reads as code 0, which matches none of the codes tested, so the steps
  // backwards need no bounds checks of their own.
  const auto code = [&](int k) { return k >= 0 ? analysis.tokens[static_cast<std::size_t>(k)].code : 0; };
  ConstantContext context;
  if (code(last) != '=' && code(last) != TOK_COMPARE) return context;
  context.assignment = code(last) == '=';
  int element = last - 1;
  // For `Previous(p) ==` with the comparison at index 10, `)` is 9, `p` is 8, `(` is 7 and the
  // query word is 6. Only a parameter may stand inside, and only in a comparison, not an
  // assignment.
  if (!context.assignment && code(element) == ')' && code(element - 1) == TOK_PARAMETER && code(element - 2) == '(') {
    struct QueryKind {
      int token;
      int kind;
    };
    static constexpr QueryKind kQueries[] = {{TOK_KW_PREVIOUS, codegen::kComparePrevious},
                                             {TOK_KW_SOUND, codegen::kCompareSound},
                                             {TOK_KW_SELECTED, codegen::kCompareSelected}};
    const auto* query = std::find_if(std::begin(kQueries), std::end(kQueries),
                                     [&](const QueryKind& q) { return q.token == code(element - 3); });
    if (query == std::end(kQueries)) return context;
    context.compareKind = query->kind;
    // Steps from the closing parenthesis to the parameter, so the lookup below serves both the
    // plain and the query form.
    element -= 1;
  }
  if (code(element) != TOK_VARIABLE && code(element) != TOK_PARAMETER) return context;
  const int declaration = analysis.tokens[static_cast<std::size_t>(element)].declaration;
  if (declaration != kNoDeclaration) context.declaration = &analysis.declarations[static_cast<std::size_t>(declaration)];
  return context;
}

// Asks the code generator's own rules whether a constant group fits, so completion and compilation
// agree. context.declaration must not be null; CompleteAt checks it first.
bool Accepts(const ConstantContext& context, std::int32_t group) {
  DeclaredElement element;
  element.type = context.declaration->type;
  element.isParameter = context.declaration->isParameter;
  element.functionNumber = context.declaration->functionNumber;
  return context.assignment ? codegen::AssignmentAccepts(element, group)
                            : codegen::ComparisonAccepts(element, context.compareKind, group);
}

// Collects candidates that begin with the typed prefix, each label once. The first Add of a label
// wins, so callers add the preferred meaning first. The prefix is a view: the line it was cut from
// must outlive the list.
class CompletionList {
 public:
  explicit CompletionList(std::string_view prefix) : prefix_(prefix) {}
  void Add(std::string_view label, Completion::Kind kind, const Declaration* declaration = nullptr) {
    // The prefix test comes first, so labels that do not match never enter seen_. The comparison
    // is by bytes and therefore case-sensitive.
    if (!label.starts_with(prefix_) || !seen_.insert(std::string(label)).second) return;
    items_.push_back({std::string(label), kind, declaration});
  }
  std::vector<Completion> Take() { return std::move(items_); }

 private:
  std::string_view prefix_;
  std::set<std::string, std::less<>> seen_;
  std::vector<Completion> items_;
};

std::string_view TrimmedLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// Accepts both slash styles; a path without a separator comes back whole.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const Declaration* FunctionNumbered(const Analysis& analysis, std::int32_t number) {
  for (const Declaration& declaration : analysis.declarations) {
    if (declaration.type == kFunctionName && declaration.functionNumber == number) return &declaration;
  }
  return nullptr;
}

}  // namespace

// One Cyrillic letter settles the answer at once, while a Latin one is only remembered, so a mixed
// spelling counts as Russian.
SpellingLanguage LanguageOf(std::string_view spelling) {
  bool latin = false;
  for (const char c : spelling) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && IsLetter(byte)) return SpellingLanguage::kRussian;
    // Setting bit 0x20 folds capitals onto small letters: 'A' is 0x41 and becomes 0x61. Digits
    // stay outside the range.
    latin = latin || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
  }
  return latin ? SpellingLanguage::kEnglish : SpellingLanguage::kNone;
}

Language DocumentLanguage(const Analysis& analysis, std::size_t file) {
  if (file >= analysis.russianWords.size()) return Language::kRussian;
  // English needs a strict majority: 3 words against 3 gives Russian.
  return analysis.englishWords[file] > analysis.russianWords[file] ? Language::kEnglish : Language::kRussian;
}

const Token* TokenAt(const Analysis& analysis, std::size_t file, int line, int column) {
  // A token covering the column beats one that ends there. In `a=b`, column 1 gives `=`; in `a =`,
  // column 1 gives `a`, because nothing starts there.
  const Token* after = nullptr;
  for (const Token& token : analysis.tokens) {
    if (token.at.file != file || token.at.line != line || token.at.column < 0) continue;
    if (column >= token.at.column && column < ColumnEnd(token)) return &token;
    if (column == ColumnEnd(token)) after = &token;
  }
  return after;
}

const Declaration* DeclarationAt(const Analysis& analysis, std::size_t file, int line, int column) {
  const Token* token = TokenAt(analysis, file, line, column);
  if (!token || token->declaration == kNoDeclaration) return nullptr;
  return &analysis.declarations[static_cast<std::size_t>(token->declaration)];
}

std::vector<Span> UsesOf(const Analysis& analysis, const Declaration& declaration) {
  // The index comes from the address, so the argument must be an element of analysis.declarations
  // itself; a copy would give a meaningless index.
  const auto index = static_cast<int>(&declaration - analysis.declarations.data());
  std::vector<Span> uses;
  for (const Token& token : analysis.tokens) {
    if (token.declaration == index) uses.push_back(token.at);
  }
  return uses;
}

std::vector<Completion> CompleteAt(const Analysis& analysis, std::size_t file, int line, int column) {
  const std::string_view text = analysis.Line(file, line);
  // A column outside the line is pulled to its nearest end, which keeps the backward scan and the
  // substr within the text.
  const auto end = static_cast<std::size_t>(std::clamp(column, 0, static_cast<int>(text.size())));
  std::size_t start = end;
  while (start > 0 && IsNameCharacter(static_cast<unsigned char>(text[start - 1]))) --start;
  CompletionList list(text.substr(start, end - start));
  const SpellingLanguage language = Of(DocumentLanguage(analysis, file));
  // Searched from the start of the word, not the cursor, so the half-typed word is not taken for
  // its own context.
  const int last = LastTokenBefore(analysis, file, line, static_cast<int>(start));

  const ConstantContext context = ConstantContextBefore(analysis, last);
  // Where a constant is expected, neither keywords nor names are offered, even if no constant
  // matches the prefix.
  if (context.declaration) {
    for (const VocabularyEntry& row : NamedConstantTable()) {
      if (LanguageOf(row.code) == language && Accepts(context, row.group)) list.Add(row.code, Completion::kConstant);
    }
    return list.Take();
  }

  // The cursor is taken to be in the function of the preceding token; 0 stands for global scope.
  const std::int32_t function = last >= 0 ? analysis.tokens[static_cast<std::size_t>(last)].functionNumber : 0;
  // The newest declaration of a name wins: a function's own before a global one.
  for (auto it = analysis.declarations.rbegin(); it != analysis.declarations.rend(); ++it) {
    const Declaration& declaration = *it;
    // Function names are not offered, nor is a name whose declaring token comes after the last
    // token before the word.
    if (declaration.type == kFunctionName || static_cast<int>(declaration.token) > last) continue;
    if (declaration.functionNumber == 0 || declaration.functionNumber == function) {
      list.Add(declaration.name, Completion::kName, &declaration);
    }
  }
  // Keywords and constants follow the names, so a declared name with the same spelling keeps its
  // entry and its declaration pointer.
  for (const VocabularyEntry& row : KeywordTable()) {
    if (IsWord(row.code) && LanguageOf(row.code) == language) list.Add(row.code, Completion::kKeyword);
  }
  for (const VocabularyEntry& row : NamedConstantTable()) {
    if (LanguageOf(row.code) == language) list.Add(row.code, Completion::kConstant);
  }
  return list.Take();
}

// Takes the first table row with the kind's token in the wanted language. The result is
// Windows-1251, unlike KindNoun's, and is empty when no row fits.
std::string KindKeyword(const Declaration& declaration, Language language) {
  const KindToken* kind = KindOf(declaration);
  if (!kind) return {};
  for (const VocabularyEntry& row : KeywordTable()) {
    if (row.value == kind->token && LanguageOf(row.code) == Of(language)) return row.code;
  }
  return {};
}

std::string KindNoun(const Declaration& declaration) {
  const KindToken* kind = KindOf(declaration);
  return kind ? kind->noun : std::string();
}

std::string HoverAt(const Analysis& analysis, std::size_t file, int line, int column, Language language) {
  const Token* token = TokenAt(analysis, file, line, column);
  // Words inside a string are text, so they show nothing even when they spell a keyword.
  if (!token || token->inQuotes) return {};
  if (token->declaration != kNoDeclaration) {
    const Declaration& declaration = analysis.declarations[static_cast<std::size_t>(token->declaration)];
    // The kind as the program spells it; the rest in the interface's language.
    const Language written = DocumentLanguage(analysis, declaration.at.file);
    // Names and source lines are converted piece by piece, because the literals joined to them are
    // already UTF-8.
    std::string text = Cp1251ToUtf8(KindKeyword(declaration, written) + " " + declaration.name);
    if (declaration.isParameter) {
      if (const Declaration* function = FunctionNumbered(analysis, declaration.functionNumber)) {
        text += " (параметр функции " + Cp1251ToUtf8(function->name) + ")";
      }
    }
    text += "\n" + Cp1251ToUtf8(TrimmedLine(analysis.Line(declaration.at.file, declaration.at.line)));
    text += "\nОбъявлено: " + FileName(analysis.files[declaration.at.file]) + ", строка " +
            std::to_string(declaration.at.line);
    return text;
  }
  const std::string_view spelling = analysis.TextOf(*token);
  // Only keywords and constants reach the reference, so a number or an undeclared word shows
  // nothing even if a table quotes it.
  if (!FindKeyword(spelling) && !FindNamedConstant(spelling)) return {};
  return ReferenceLine(language, Cp1251ToUtf8(spelling));
}

RenameResult Rename(const Analysis& analysis, std::size_t file, int line, int column, std::string_view newName) {
  RenameResult result;
  const Declaration* declaration = DeclarationAt(analysis, file, line, column);
  if (!declaration) {
    result.error = "Здесь нет объявленного имени";
    return result;
  }
  const std::string shown = Cp1251ToUtf8(newName);
  // The new name must be read by the lexer as one token reaching its last byte, consist of name
  // characters only, and not already mean a keyword or constant.
  if (newName.empty() || !StartsName(static_cast<unsigned char>(newName.front())) ||
      TokenEnd(newName, 0) != newName.size() ||
      !std::all_of(newName.begin(), newName.end(), [](char c) { return IsNameCharacter(static_cast<unsigned char>(c)); }) ||
      FindKeyword(newName) || FindNamedConstant(newName)) {
    result.error = "«" + shown + "» не может быть именем";
    return result;
  }
  for (const Declaration& other : analysis.declarations) {
    // Scope is ignored: a parameter of an unrelated function also blocks the name. The renamed
    // declaration is in the list too, so renaming to the same name is refused.
    if (other.name == newName) {
      result.error = "Имя «" + shown + "» уже объявлено";
      return result;
    }
  }
  for (const Span& use : UsesOf(analysis, *declaration)) {
    const std::string_view text = analysis.Line(use.file, use.line);
    // The bytes at each use must be the old name. The negative column is tested first, since cast
    // to size_t it would put substr out of range.
    if (use.column < 0 || text.substr(static_cast<std::size_t>(use.column), declaration->name.size()) != declaration->name) {
      result.error = "Имя «" + Cp1251ToUtf8(declaration->name) + "» стоит в строке " + std::to_string(use.line) +
                     " файла " + FileName(analysis.files[use.file]) + " не так, как написано (#define)";
      // One bad use drops the edits gathered so far, so a refused rename never returns a partial
      // set.
      result.edits.clear();
      return result;
    }
    result.edits.push_back({use, std::string(newName)});
  }
  // Uses arrive in the order the compiler read them, which need not follow the files. Columns
  // refer to the text before any edit: a second edit on a line does not allow for the length
  // change made by the first.
  std::stable_sort(result.edits.begin(), result.edits.end(), [](const Edit& a, const Edit& b) {
    if (a.at.file != b.at.file) return a.at.file < b.at.file;
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  return result;
}

std::vector<OutlineItem> Outline(const Analysis& analysis) {
  std::vector<OutlineItem> items;
  for (const Declaration& declaration : analysis.declarations) {
    if (declaration.type == kFunctionName) {
      OutlineItem function{&declaration, {}};
      // Parameters are matched by function number over the whole list, so their children keep
      // declaration order.
      for (const Declaration& parameter : analysis.declarations) {
        if (parameter.isParameter && parameter.functionNumber == declaration.functionNumber) {
          function.children.push_back(&parameter);
        }
      }
      items.push_back(std::move(function));
    } else if (declaration.functionNumber == 0) {
      items.push_back({&declaration, {}});
    }
  }
  return items;
}

}  // namespace t16::knowledge
