// The language server of t16c lsp: the editor's knowledge of the program
// (knowledge/) answering the Language Server Protocol. Documents are
// Windows-1251 files on disk; the protocol's text is UTF-8, converted here.
// Positions are negotiated as UTF-16 code units: every character of
// Windows-1251 is one unit, so a column is the byte of the line it names.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "knowledge/analysis.h"

namespace t16::lsp {

class Server {
 public:
  // The messages to send for one message received: a request's response,
  // the diagnostics a change brings.
  std::vector<nlohmann::json> Handle(const nlohmann::json& message);

  bool exited() const { return exited_; }
  // 0 after shutdown then exit, 1 after an exit without shutdown.
  int exitStatus() const { return shutdown_ ? 0 : 1; }

 private:
  using Json = nlohmann::json;

  Json Initialize(const Json& params);
  void Opened(const Json& params, std::vector<Json>& out);
  void Changed(const Json& params, std::vector<Json>& out);
  void Closed(const Json& params, std::vector<Json>& out);
  Json Completion(const Json& params);
  Json Hover(const Json& params);
  Json Definition(const Json& params);
  Json References(const Json& params);
  Json DocumentSymbols(const Json& params);
  Json Rename(const Json& params, Json& error);

  // Analyses every open document that no other open program includes, and
  // publishes the diagnostics of every file they read.
  void Reanalyse(std::vector<Json>& out);
  // What a request's textDocument and position name: the analysis that
  // read the document (nullptr for none), the document's index in it, and
  // the line (from 1) and column.
  struct Place {
    const knowledge::Analysis* analysis = nullptr;
    std::size_t file = 0;
    int line = 1;
    int column = 0;
  };
  Place PlaceOf(const Json& params) const;
  Json LocationOf(const knowledge::Analysis& analysis, const knowledge::Span& span) const;
  Json RangeOf(const knowledge::Analysis& analysis, const knowledge::Span& span) const;

  knowledge::Documents documents_;
  std::vector<std::string> open_;  // paths, in the order opened
  std::map<std::string, knowledge::Analysis> analyses_;  // by main path
  std::map<std::string, bool> published_;  // files with diagnostics shown
  bool shutdown_ = false;
  bool exited_ = false;
};

// Serves one client over in and out until it says exit or in ends; the
// process's exit status.
int Serve(std::FILE* in, std::FILE* out);

}  // namespace t16::lsp
