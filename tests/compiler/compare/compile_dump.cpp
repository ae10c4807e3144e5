// Prints everything a compilation of one project makes visible, so that two
// builds of the compiler can be compared byte for byte: the text the
// preprocessor hands to the parser, the tokens the lexer reads from it, the
// message list and the image. Used by compare_builds.py.
#include <cstdio>
#include <string>

#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"
#include "compiler/parser/lexer.h"
#include "compiler/frontend/preprocessor.h"
#include "compiler/parser/grammar.h"

namespace {

void PrintSection(std::FILE* out, const char* title, const std::string& bytes) {
  std::fprintf(out, "== %s %zu\n", title, bytes.size());
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fputc('\n', out);
}

// The tokens of the text as the lexer reads them without a parser: names
// the parser would have declared stay plain strings, which is still every
// scanning rule.
std::string TokensOf(const std::string& sourcePath, const std::string& text) {
  t16::CompilerState state;
  t16::ResetCompilerState(state, sourcePath);
  t16::SetLexerInput(state, text);
  std::string tokens;
  for (int guard = 0; guard < 1'000'000; ++guard) {
    t16::TokenValue value{};
    const int code = t16::NextToken(state, value);
    tokens += std::to_string(code) + " " + std::to_string(state.currentLine) + " " + std::to_string(value.number) + " [" +
              (value.text ? value.text : "") + "] " + state.currentFileName + "\n";
    if (code == TOK_END_OF_FILE || code == TOK_YYEOF) break;
  }
  for (std::size_t slot = 1; slot < state.messages.FirstUnusedSlot(); ++slot) tokens += state.messages[slot] + "\n";
  return tokens;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: compile_dump SOURCE\n");
    return 64;
  }
  const std::string sourcePath = argv[1];
  // The preprocessor runs alone first, from the same reset the driver makes,
  // to show the text the driver's own run hands to the parser.
  std::string preprocessed;
  {
    t16::CompilerState alone;
    t16::ResetCompilerState(alone, sourcePath);
    const t16::PreprocessedSource source = t16::Preprocess(alone, sourcePath);
    preprocessed = std::string(source.failed ? "failed " : "ok ") + (source.opened ? "opened\n" : "unopened\n") + source.text;
  }
  t16::CompilerState state;
  const int status = t16::Compile(state, sourcePath, true);
  std::FILE* out = stdout;
  std::fprintf(out, "== status %d\n", status);
  PrintSection(out, "preprocessed", preprocessed);
  std::string messages;
  for (std::size_t slot = 1; slot < state.messages.FirstUnusedSlot(); ++slot) messages += state.messages[slot] + "\n";
  PrintSection(out, "messages", messages);
  const auto textStart = preprocessed.find('\n');
  PrintSection(out, "tokens", TokensOf(sourcePath, preprocessed.substr(textStart + 1)));
  PrintSection(out, "image", std::string(reinterpret_cast<const char*>(state.image.bytes.data()), state.image.bytes.size()));
  return 0;
}
