/*
 * Runs one compilation and turns what its hooks report into an Analysis whose items have places in
 * the source files. While Compile runs, Recorder collects tokens with their columns in the
 * preprocessed input, ties declarations to the tokens of their names, and pairs diagnostics with
 * the lexer's current token. Finish then takes over that input and moves the provisional columns
 * onto the lines of the files as read. These lists are joined by index, so paired ones must grow
 * together and keep their order. Documents puts open texts in place of the disk, under normalised
 * paths.
 */
#include "knowledge/analysis.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <utility>

#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"
#include "compiler/parser/keywords.h"
#include "knowledge/queries.h"
#include "compiler/parser/lexer.h"
#include "platform/utf8_path.h"

namespace t16::knowledge {

// Backslashes are replaced first, since only Windows takes them for separators. The work is purely
// on the text: a\b\..\c becomes a/c whether or not the files exist.
std::string NormalPath(const std::string& path) {
  std::string generic = path;
  std::replace(generic.begin(), generic.end(), '\\', '/');
  return PathToUtf8(PathFromUtf8(generic).lexically_normal());
}

void Documents::Set(const std::string& path, std::string bytes) { texts_.insert_or_assign(NormalPath(path), std::move(bytes)); }

void Documents::Remove(const std::string& path) { texts_.erase(NormalPath(path)); }

const std::string* Documents::Find(const std::string& path) const {
  const auto found = texts_.find(NormalPath(path));
  return found == texts_.end() ? nullptr : &found->second;
}

ReadResult Documents::Read(const std::string& path, std::size_t maxBytes) const {
  const std::string* text = Find(path);
  if (!text) return ReadFileWhole(path, maxBytes);
  ReadResult read;
  read.status = text->size() > maxBytes ? ReadStatus::kTooLarge : ReadStatus::kOk;
  // With a limit of 10, a text of 10 bytes comes back whole as kOk, and a longer one as kTooLarge
  // with its first 11 bytes.
  read.bytes = text->substr(0, maxBytes + 1);
  return read;
}

// The list keeps paths as the compiler spelled them, so both sides are normalised for the
// comparison; the first match wins.
std::size_t Analysis::FileIndex(const std::string& path) const {
  const std::string normal = NormalPath(path);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (NormalPath(files[i]) == normal) return i;
  }
  return std::string::npos;
}

// Needs lineStarts, which Finish fills, so it cannot be asked while the compilation is still
// running.
std::string_view Analysis::Line(std::size_t file, int line) const {
  if (file >= texts.size() || line < 1 || static_cast<std::size_t>(line) > lineStarts[file].size()) return {};
  const std::string_view text = texts[file];
  const std::size_t start = lineStarts[file][static_cast<std::size_t>(line) - 1];
  std::size_t end = std::min(text.find('\n', start), text.size());
  // The test against start keeps an empty first line from looking at a byte before the text.
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

namespace {

std::vector<std::size_t> LineStarts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) starts.push_back(i + 1);
  return starts;
}

// A hit is refused where name characters meet across one of its edges, as TIME does inside TIMER;
// a bracket may touch a name. The length must not be zero, because the token's last byte is looked
// at.
bool IsWholeToken(std::string_view line, std::size_t at, std::size_t length) {
  const auto nameByte = [&](std::size_t i) { return IsNameCharacter(static_cast<unsigned char>(line[i])); };
  if (at > 0 && nameByte(at - 1) && nameByte(at)) return false;
  const std::size_t end = at + length;
  return !(end < line.size() && nameByte(end) && nameByte(end - 1));
}

// Records a compilation as the hooks report it.
class Recorder {
 public:
  Recorder(const Documents& documents, Analysis& analysis) : documents_(documents), analysis_(analysis) {}

  // The hooks hold this object's address, so the Recorder must stay in place and alive until the
  // compilation ends.
  void Attach(CompilerState& state) {
    state.hooks.readSource = [this](const std::string& path, std::size_t maxBytes) { return Read(path, maxBytes); };
    state.hooks.tokenRead = [this](const CompilerState& s, const SeenToken& token) { Seen(s, token); };
    state.hooks.declared = [this](const CompilerState& s, SymbolList, const DeclaredElement& element) {
      Declared(s, element);
    };
    state.hooks.reported = [this](const CompilerState& s, const ::t16::Diagnostic& record) { Reported(s, record); };
  }

  // Columns, spans and texts, once the compilation is over.
  void Finish(CompilerState& state) {
    // The order of these steps matters: TextOf reads the input moved here, PlaceToken needs the
    // line starts, and declarations copy places from tokens that have already been placed.
    analysis_.input = std::move(state.lexer.input);
    for (const std::string& text : analysis_.texts) analysis_.lineStarts.push_back(LineStarts(text));
    CountVocabulary();
    for (std::size_t i = 0; i < analysis_.tokens.size(); ++i) PlaceToken(analysis_.tokens[i], columns_[i]);
    for (Declaration& declaration : analysis_.declarations) declaration.at = analysis_.tokens[declaration.token].at;
    for (std::size_t i = 0; i < reports_.size(); ++i) PlaceDiagnostic(analysis_.diagnostics[i], reports_[i]);
  }

 private:
  // Which vocabulary each file's words are written in, counted once here
  // rather than at every question.
  void CountVocabulary() {
    analysis_.russianWords.assign(analysis_.files.size(), 0);
    analysis_.englishWords.assign(analysis_.files.size(), 0);
    for (const Token& token : analysis_.tokens) {
      if (token.inQuotes) continue;
      const std::string_view text = analysis_.TextOf(token);
      // Constants are known by their token code, keywords by their spelling; other names say
      // nothing of the vocabulary and are left out.
      if (token.code != TOK_CONSTANT && !FindKeyword(text)) continue;
      switch (LanguageOf(text)) {
        case SpellingLanguage::kRussian:
          ++analysis_.russianWords[token.at.file];
          break;
        case SpellingLanguage::kEnglish:
          ++analysis_.englishWords[token.at.file];
          break;
        case SpellingLanguage::kNone:
          break;
      }
    }
  }

  // The lexer's token at the moment of the diagnostic with the same index; placed stays false when
  // that token does not lie in the input.
  struct Report {
    Token token;
    int column = 0;
    bool placed = false;
  };

  ReadResult Read(const std::string& path, std::size_t maxBytes) {
    ReadResult read = documents_.Read(path, maxBytes);
    // A failed or oversized read still goes back to the compiler, but its bytes are not recorded.
    if (read.status == ReadStatus::kOk) {
      FileOf(path);
      analysis_.texts[FileOf(path)] = read.bytes;
    }
    return read;
  }

  // Finds or adds a file by its exact spelling, trying the last answer first because neighbouring
  // tokens usually share a file. On a miss the search ends at files.size(), which is just the
  // index the new entry gets.
  std::size_t FileOf(const std::string& path) {
    if (lastFile_ < analysis_.files.size() && analysis_.files[lastFile_] == path) return lastFile_;
    const auto found = std::find(analysis_.files.begin(), analysis_.files.end(), path);
    lastFile_ = static_cast<std::size_t>(found - analysis_.files.begin());
    if (found == analysis_.files.end()) {
      analysis_.files.push_back(path);
      analysis_.texts.emplace_back();
    }
    return lastFile_;
  }

  void Seen(const CompilerState& state, const SeenToken& seen) {
    if (seen.offset == std::string_view::npos) return;  // no place in any file
    // The column in the lexer's input: from the newline before the token.
    const std::string& input = state.lexer.input;
    // The scan resumes where the last token began, so the input is searched for newlines only
    // once. This relies on offsets that do not fall. In "A;\nBC" the token at 3 finds the newline
    // at 2, and its column is 0.
    for (std::size_t i = scannedTo_; i < seen.offset; ++i) {
      if (input[i] == '\n') lineStart_ = i + 1;
    }
    scannedTo_ = seen.offset;
    Token token;
    token.code = seen.code;
    // An offset, not a view, so the token stays usable after the input is moved into the Analysis.
    token.offset = seen.offset;
    token.length = seen.text.size();
    token.at = {FileOf(state.currentFileName), seen.line, -1, static_cast<int>(seen.text.size())};
    token.constant = seen.code == TOK_CONSTANT ? seen.constant : nullptr;
    token.functionNumber = state.symbols.context.currentFunctionNumber;
    // TOK_STRING also stands for names not yet declared; the lexer's state tells quoted text from
    // them.
    token.inQuotes = seen.code == TOK_STRING && state.lexer.stringState == StringState::kClosingQuoteNext;
    // An element that Declared could not tie to a token is absent from the map, and its uses keep
    // kNoDeclaration.
    if (seen.element && (seen.code == TOK_VARIABLE || seen.code == TOK_PARAMETER)) {
      const auto found = declarationOf_.find(seen.element);
      if (found != declarationOf_.end()) token.declaration = found->second;
    }
    analysis_.tokens.push_back(token);
    columns_.push_back(static_cast<int>(seen.offset - lineStart_));
  }

  // The name's token is the newest name of that spelling outside quotes.
  void Declared(const CompilerState& state, const DeclaredElement& element) {
    Declaration declaration;
    declaration.name = element.name;
    declaration.type = element.type;
    declaration.isParameter = element.isParameter != 0;
    declaration.functionNumber = element.functionNumber;
    const std::string_view input = state.lexer.input;
    // Going backwards steps over tokens read after the name and meets the newest spelling before
    // one from an earlier function. Without a match nothing is recorded.
    for (std::size_t i = analysis_.tokens.size(); i-- > 0;) {
      const Token& token = analysis_.tokens[i];
      if (token.code == TOK_STRING && !token.inQuotes && input.substr(token.offset, token.length) == element.name) {
        declaration.token = i;
        // The name was read before its element existed, so Seen could not link this token.
        analysis_.tokens[i].declaration = static_cast<int>(analysis_.declarations.size());
        declarationOf_.emplace(&element, static_cast<int>(analysis_.declarations.size()));
        analysis_.declarations.push_back(std::move(declaration));
        return;
      }
    }
  }

  // A diagnostic is about the token the lexer read last: the one it was
  // classifying, or the parser's lookahead.
  void Reported(const CompilerState& state, const ::t16::Diagnostic& record) {
    Diagnostic diagnostic;
    // Column -1 marks the whole line until PlaceDiagnostic finds something narrower.
    diagnostic.at = {FileOf(record.file), record.line, -1, 0};
    diagnostic.kind = record.kind;
    diagnostic.text = record.text;
    analysis_.diagnostics.push_back(std::move(diagnostic));
    Report report;
    const std::string_view input = state.lexer.input;
    const std::string_view text = state.lexer.tokenText;
    // The offset has a meaning only if the token's text is a view into the input, hence the
    // comparison of addresses.
    if (!text.empty() && text.data() >= input.data() && text.data() < input.data() + input.size()) {
      report.token.offset = static_cast<std::size_t>(text.data() - input.data());
      report.token.length = text.size();
      report.token.at = {FileOf(state.currentFileName), state.currentLine - CountNewlines(text), -1,
                         static_cast<int>(text.size())};
      // The search starts at the byte before the token: for a token at 10 and a newline at 6, the
      // line starts at 7 and the column is 3.
      const std::size_t newline = input.rfind('\n', report.token.offset == 0 ? 0 : report.token.offset - 1);
      const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
      report.column = static_cast<int>(report.token.offset - lineStart);
      report.placed = true;
    }
    // Added even when not placed, to keep the indices in step with the diagnostics.
    reports_.push_back(report);
  }

  // The token's column where the file's line holds it: the lexer's column
  // where comments and defines left the line as it was, otherwise the
  // nearest whole token of the same bytes on the line, otherwise none.
  void PlaceToken(Token& token, int column) {
    const std::string_view line = analysis_.Line(token.at.file, token.at.line);
    const std::string_view text = analysis_.TextOf(token);
    if (text.empty() || text.find('\n') != std::string_view::npos) return;
    const auto at = static_cast<std::size_t>(column);
    // The clamp is needed because substr throws when its start lies past the end, and the file's
    // line may be shorter than the preprocessed one.
    if (line.substr(std::min(at, line.size()), text.size()) == text) {
      token.at.column = column;
      return;
    }
    // With the lexer's column at 12 and whole hits at 3 and 10, the distances are 9 and 2, so 10
    // is taken. On a tie the left one stays, as the comparison is strict.
    std::size_t best = std::string_view::npos;
    for (std::size_t hit = line.find(text); hit != std::string_view::npos; hit = line.find(text, hit + 1)) {
      if (!IsWholeToken(line, hit, text.size())) continue;
      const auto distance = [at](std::size_t p) { return p > at ? p - at : at - p; };
      if (best == std::string_view::npos || distance(hit) < distance(best)) best = hit;
    }
    if (best != std::string_view::npos) token.at.column = static_cast<int>(best);
  }

  // A diagnostic marks its token when the token is on the diagnostic's
  // line; otherwise the whole line.
  void PlaceDiagnostic(Diagnostic& diagnostic, Report& report) {
    if (!report.placed) return;
    PlaceToken(report.token, report.column);
    const Span& at = report.token.at;
    if (at.file == diagnostic.at.file && at.line == diagnostic.at.line && at.column >= 0) diagnostic.at = at;
  }

  const Documents& documents_;
  Analysis& analysis_;
  std::vector<int> columns_;  // each token's column in the lexer's input
  std::vector<Report> reports_;
  // Keyed by address, so an element must not move during the compilation; the value is an index
  // into the declarations.
  std::unordered_map<const DeclaredElement*, int> declarationOf_;
  std::size_t lastFile_ = 0;
  // The input before this offset has been searched for newlines; lineStart_ follows the last one
  // found.
  std::size_t scannedTo_ = 0;
  std::size_t lineStart_ = 0;
};

}  // namespace

int CompileOver(const Documents& documents, const std::string& mainPath, CompilerState& state) {
  state.hooks.readSource = [&documents](const std::string& path, std::size_t maxBytes) {
    return documents.Read(path, maxBytes);
  };
  const int status = Compile(state, mainPath, false);
  // The hook refers to the caller's documents, and the state may outlive them.
  state.hooks.readSource = nullptr;
  return status;
}

Analysis Analyze(const Documents& documents, const std::string& mainPath) {
  Analysis analysis;
  auto state = std::make_unique<CompilerState>();
  Recorder recorder(documents, analysis);
  recorder.Attach(*state);
  // Entered before compiling, so the main file has index 0 and an empty text even if it cannot be
  // read.
  analysis.files.push_back(mainPath);
  analysis.texts.emplace_back();
  analysis.status = Compile(*state, mainPath, false);
  recorder.Finish(*state);
  return analysis;
}

}  // namespace t16::knowledge
