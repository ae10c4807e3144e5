/*
 * Turns the editor's JSON messages into queries on the analysed program and the results into JSON
 * replies. Serve reads framed messages and passes each to Server::Handle, which picks a method by
 * name and collects what to send back. Opening, changing or closing a document updates documents_
 * and leads to Reanalyse, which rebuilds analyses_ and queues diagnostics. The queries only read
 * analyses_, through PlaceOf, so they see the state left by the last such update.
 */
#include "lsp/server.h"

#include <algorithm>

#include "compiler/frontend/diagnostics.h"
#include "compiler/frontend/symbol_table.h"
#include "image/cp1251.h"
#include "knowledge/queries.h"
#include "lsp/protocol.h"

namespace t16::lsp {

namespace {

using Json = nlohmann::json;
using namespace knowledge;

// The protocol's codes that the answers use.
namespace code {
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kRequestFailed = -32803;
constexpr int kCompletionKeyword = 14;
constexpr int kCompletionConstant = 21;
constexpr int kCompletionVariable = 6;
constexpr int kSymbolFunction = 12;
constexpr int kSymbolVariable = 13;
constexpr int kSymbolString = 15;
constexpr int kSymbolEvent = 24;
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
}  // namespace code

// Asks the client for the whole text with each change, which Changed relies on.
constexpr int kFullSync = 1;

// A URI that PathOfUri rejects gives an empty path; a missing or mistyped field throws a
// Json::exception, which Handle catches.
std::string PathOf(const Json& params) {
  const std::optional<std::string> path = PathOfUri(params.at("textDocument").at("uri").get<std::string>());
  return path ? *path : std::string();
}

int SymbolKindOf(const Declaration& declaration) {
  switch (declaration.type) {
    case kFunctionName:
      return code::kSymbolFunction;
    case kMessage:
      return code::kSymbolString;
    case kEvent:
      return code::kSymbolEvent;
    default:
      return code::kSymbolVariable;
  }
}

Json Response(const Json& id, Json result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; }

Json ErrorResponse(const Json& id, int errorCode, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", errorCode}, {"message", message}}}};
}

}  // namespace

std::vector<Json> Server::Handle(const Json& message) {
  std::vector<Json> out;
  const std::string method = message.value("method", "");
  // A message with an id is a request and is owed an answer; one without is a notification, which
  // may bring diagnostics but gets no response, even when its method is unknown.
  const bool request = message.contains("id");
  const Json params = message.value("params", Json::object());
  try {
    if (method == "initialize") {
      out.push_back(Response(message["id"], Initialize(params)));
    } else if (method == "shutdown") {
      shutdown_ = true;
      out.push_back(Response(message["id"], nullptr));
    } else if (method == "exit") {
      exited_ = true;
    } else if (method == "textDocument/didOpen") {
      Opened(params, out);
    } else if (method == "textDocument/didChange") {
      Changed(params, out);
    } else if (method == "textDocument/didClose") {
      Closed(params, out);
    } else if (method == "textDocument/completion") {
      out.push_back(Response(message["id"], Completion(params)));
    } else if (method == "textDocument/hover") {
      out.push_back(Response(message["id"], Hover(params)));
    } else if (method == "textDocument/definition") {
      out.push_back(Response(message["id"], Definition(params)));
    } else if (method == "textDocument/references") {
      out.push_back(Response(message["id"], References(params)));
    } else if (method == "textDocument/documentSymbol") {
      out.push_back(Response(message["id"], DocumentSymbols(params)));
    } else if (method == "textDocument/rename") {
      // Rename reports failure through error, which stays null on success; otherwise it holds a
      // string and the result is ignored.
      Json error;
      Json result = Rename(params, error);
      out.push_back(error.is_null() ? Response(message["id"], std::move(result))
                                    : ErrorResponse(message["id"], code::kRequestFailed, error.get<std::string>()));
    } else if (request) {
      out.push_back(ErrorResponse(message["id"], code::kMethodNotFound, "unknown method " + method));
    }
  } catch (const Json::exception& e) {
    // The at and get calls in the handlers throw on a missing or mistyped field, so a request with
    // bad parameters is answered here instead of ending the server.
    if (request) out.push_back(ErrorResponse(message["id"], code::kInvalidParams, e.what()));
  }
  return out;
}

Json Server::Initialize(const Json&) {
  return {{"capabilities",
           {{"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", kFullSync}}},
            {"completionProvider", {{"triggerCharacters", Json::array({" ", "="})}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentSymbolProvider", true},
            {"renameProvider", true}}},
          {"serverInfo", {{"name", "t16c lsp"}, {"version", "0.1.0"}}}};
}

void Server::Opened(const Json& params, std::vector<Json>& out) {
  const std::string path = PathOf(params);
  documents_.Set(path, Utf8ToCp1251(params.at("textDocument").at("text").get<std::string>()));
  // Opening the same path again replaces the text but keeps its one entry and its place in the
  // order that Reanalyse follows.
  if (std::find(open_.begin(), open_.end(), path) == open_.end()) open_.push_back(path);
  Reanalyse(out);
}

void Server::Changed(const Json& params, std::vector<Json>& out) {
  const Json& changes = params.at("contentChanges");
  if (changes.empty()) return;
  // Under full sync each change carries the whole text, so the last one holds the final state and
  // earlier ones can be skipped.
  documents_.Set(PathOf(params), Utf8ToCp1251(changes.back().at("text").get<std::string>()));
  Reanalyse(out);
}

void Server::Closed(const Json& params, std::vector<Json>& out) {
  const std::string path = PathOf(params);
  // Both records go before the analysis, so the path is no longer analysed as a main program.
  // Diagnostics shown for it are cleared unless another open program still reads it.
  documents_.Remove(path);
  open_.erase(std::remove(open_.begin(), open_.end(), path), open_.end());
  Reanalyse(out);
}

// Rebuilds everything, because a change in one file can alter each program that includes it.
// Clearing analyses_ destroys the objects that a Place points into, so a Place must not be kept
// from one message to the next.
void Server::Reanalyse(std::vector<Json>& out) {
  analyses_.clear();
  std::vector<std::string> mains;
  for (const std::string& path : open_) {
    const bool included = std::any_of(analyses_.begin(), analyses_.end(), [&](const auto& entry) {
      return entry.second.FileIndex(path) != std::string::npos;
    });
    if (!included) analyses_.emplace(path, Analyze(documents_, path));
  }
  // A program opened before the file that includes it: the includer's analysis covers it.
  for (auto it = analyses_.begin(); it != analyses_.end();) {
    const std::string& path = it->first;
    const bool includedElsewhere = std::any_of(analyses_.begin(), analyses_.end(), [&](const auto& entry) {
      return entry.first != path && entry.second.FileIndex(path) != std::string::npos;
    });
    // If a library is opened before the program that includes it, the loop above analyses both,
    // and here the library's own analysis is dropped. The erased iterator cannot be advanced, so
    // erase supplies the next one.
    it = includedElsewhere ? analyses_.erase(it) : std::next(it);
  }
  std::map<std::string, Json> diagnostics;
  for (const auto& [main, analysis] : analyses_) {
    for (std::size_t file = 0; file < analysis.files.size(); ++file) {
      // The empty list clears what the editor showed for the file before. A file with no text that
      // documents_ does not find gets a list only if a diagnostic below falls on it.
      if (!analysis.texts[file].empty() || documents_.Find(analysis.files[file])) {
        diagnostics.try_emplace(analysis.files[file], Json::array());
      }
    }
    for (const knowledge::Diagnostic& d : analysis.diagnostics) {
      diagnostics[analysis.files[d.at.file]].push_back(
          {{"range", RangeOf(analysis, d.at)},
           {"severity", d.kind == DiagnosticKind::kWarning ? code::kSeverityWarning : code::kSeverityError},
           {"source", "t16c"},
           {"message", d.text}});
    }
  }
  for (auto& [file, shown] : published_) {
    // A file that had diagnostics on show but is in no analysis now needs an empty list, or the
    // editor would keep the old marks.
    if (shown && !diagnostics.count(file)) diagnostics[file] = Json::array();
  }
  for (auto& [file, list] : diagnostics) {
    // Must come before the list is moved into the message, since it records whether anything is
    // now shown.
    published_[file] = !list.empty();
    out.push_back({{"jsonrpc", "2.0"},
                   {"method", "textDocument/publishDiagnostics"},
                   {"params", {{"uri", UriOfPath(file)}, {"diagnostics", std::move(list)}}}});
  }
}

// When no analysis reads the document, analysis stays null and file is not a usable index, so
// callers test analysis first. When several programs read it, the first by main path is used.
Server::Place Server::PlaceOf(const Json& params) const {
  Place place;
  const std::string path = PathOf(params);
  for (const auto& [main, analysis] : analyses_) {
    place.file = analysis.FileIndex(path);
    if (place.file == std::string::npos) continue;
    place.analysis = &analysis;
    break;
  }
  if (params.contains("position")) {
    const Json& position = params.at("position");
    place.line = position.at("line").get<int>() + 1;
    place.column = position.at("character").get<int>();
  }
  return place;
}

Json Server::RangeOf(const Analysis& analysis, const Span& span) const {
  const int line = std::max(span.line, 1) - 1;
  const int start = span.column >= 0 ? span.column : 0;
  const int end = span.column >= 0 ? span.column + span.length
                                   : static_cast<int>(analysis.Line(span.file, span.line).size());
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

Json Server::LocationOf(const Analysis& analysis, const Span& span) const {
  return {{"uri", UriOfPath(analysis.files[span.file])}, {"range", RangeOf(analysis, span)}};
}

Json Server::Completion(const Json& params) {
  const Place place = PlaceOf(params);
  Json items = Json::array();
  if (!place.analysis) return items;
  const Analysis& analysis = *place.analysis;
  for (const knowledge::Completion& c : CompleteAt(analysis, place.file, place.line, place.column)) {
    Json item = {{"label", Cp1251ToUtf8(c.label)}};
    if (c.kind == knowledge::Completion::kName) {
      item["kind"] = code::kCompletionVariable;
      item["detail"] = Cp1251ToUtf8(KindKeyword(*c.declaration, DocumentLanguage(analysis, place.file)));
    } else {
      item["kind"] = c.kind == knowledge::Completion::kKeyword ? code::kCompletionKeyword : code::kCompletionConstant;
    }
    items.push_back(std::move(item));
  }
  return items;
}

Json Server::Hover(const Json& params) {
  const Place place = PlaceOf(params);
  if (!place.analysis) return nullptr;
  // The text is asked for in Russian whatever the document's language, and goes out without
  // conversion.
  const std::string text = HoverAt(*place.analysis, place.file, place.line, place.column, Language::kRussian);
  if (text.empty()) return nullptr;
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
}

Json Server::Definition(const Json& params) {
  const Place place = PlaceOf(params);
  if (!place.analysis) return nullptr;
  const Declaration* declaration = DeclarationAt(*place.analysis, place.file, place.line, place.column);
  if (!declaration) return nullptr;
  return LocationOf(*place.analysis, declaration->at);
}

Json Server::References(const Json& params) {
  const Place place = PlaceOf(params);
  Json locations = Json::array();
  if (!place.analysis) return locations;
  const Analysis& analysis = *place.analysis;
  const Declaration* declaration = DeclarationAt(analysis, place.file, place.line, place.column);
  if (!declaration) return locations;
  // A client that sends no context gets the declaration among the uses.
  const bool withDeclaration = params.value("context", Json::object()).value("includeDeclaration", true);
  for (const Span& use : UsesOf(analysis, *declaration)) {
    if (withDeclaration || use != declaration->at) locations.push_back(LocationOf(analysis, use));
  }
  return locations;
}

Json Server::DocumentSymbols(const Json& params) {
  const Place place = PlaceOf(params);
  Json symbols = Json::array();
  if (!place.analysis) return symbols;
  const Analysis& analysis = *place.analysis;
  const Language language = DocumentLanguage(analysis, place.file);
  const auto symbol = [&](const Declaration& d) {
    const Json range = RangeOf(analysis, d.at);
    return Json{{"name", Cp1251ToUtf8(d.name)},
                {"detail", Cp1251ToUtf8(KindKeyword(d, language))},
                {"kind", SymbolKindOf(d)},
                {"range", range},
                {"selectionRange", range}};
  };
  for (const OutlineItem& item : Outline(analysis)) {
    // The outline covers the whole program, so items declared in its other files are left out.
    if (item.declaration->at.file != place.file) continue;
    Json entry = symbol(*item.declaration);
    Json children = Json::array();
    for (const Declaration* child : item.children) children.push_back(symbol(*child));
    if (!children.empty()) entry["children"] = std::move(children);
    symbols.push_back(std::move(entry));
  }
  return symbols;
}

Json Server::Rename(const Json& params, Json& error) {
  const Place place = PlaceOf(params);
  if (!place.analysis) {
    error = "Документ не открыт";
    return nullptr;
  }
  const Analysis& analysis = *place.analysis;
  const std::string newName = params.at("newName").get<std::string>();
  // A name that Windows-1251 cannot hold is refused before the conversion below.
  if (FirstUnencodableUtf8(newName)) {
    error = "«" + newName + "» не может быть именем";
    return nullptr;
  }
  const RenameResult result = knowledge::Rename(analysis, place.file, place.line, place.column, Utf8ToCp1251(newName));
  if (!result.error.empty()) {
    error = result.error;
    return nullptr;
  }
  Json changes = Json::object();
  for (const Edit& edit : result.edits) {
    // Edits are grouped by file: the first one for a URI creates its array, later ones append to
    // it.
    changes[UriOfPath(analysis.files[edit.at.file])].push_back(
        {{"range", RangeOf(analysis, edit.at)}, {"newText", Cp1251ToUtf8(edit.text)}});
  }
  return {{"changes", std::move(changes)}};
}

int Serve(std::FILE* in, std::FILE* out) {
  Server server;
  MessageReader reader;
  std::string chunk;
  while (!server.exited()) {
    if (std::optional<std::string> body = reader.Next()) {
      // With exceptions off, malformed JSON gives a discarded value and is skipped, so one bad
      // body does not end the session.
      const Json message = Json::parse(*body, nullptr, false);
      if (message.is_discarded()) continue;
      for (const Json& reply : server.Handle(message)) {
        // The replace handler substitutes invalid UTF-8, where the default one would make dump
        // throw.
        const std::string framed = Framed(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
        std::fwrite(framed.data(), 1, framed.size(), out);
      }
      std::fflush(out);
      continue;
    }
    // A header a byte at a time, then the body whole: a read never waits
    // for bytes the client has not sent yet.
    const std::size_t missing = reader.Missing();
    // Next ran first, so 0 here means an unfinished header, and one byte is asked for. Once the
    // header is whole, a Content-Length of 50 gives 50.
    chunk.resize(std::max<std::size_t>(missing, 1));
    const std::size_t read = missing > 0 ? std::fread(chunk.data(), 1, missing, in) : (std::fread(chunk.data(), 1, 1, in));
    if (read == 0) return 1;  // the client went away without exit
    reader.Feed(std::string_view(chunk.data(), read));
  }
  return server.exitStatus();
}

}  // namespace t16::lsp
