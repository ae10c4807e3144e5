// The server's answers to the messages a client sends, in Windows-1251
// documents that exist only in the client's buffers.
#include <gtest/gtest.h>

#include "lsp/server.h"

namespace t16::lsp {
namespace {

using Json = nlohmann::json;

constexpr const char* kUri = "file:///unsaved/main.t16";

const char* const kProgram =
    "VERSION = 1.0;\n"
    "NAME = \"Тест\";\n"
    "FLAG g_flag;\n"
    "function Zone ({SHL, zone, \"Шлейф\", \"Описание\"})\n"
    "{\n"
    "    NAME = \"Зона\";\n"
    "    if (zone == SHL_NORMA) g_flag = FLAG_ON;\n"
    "}\n";

// Without an id the message is a JSON-RPC notification, which gets no response; what Handle
// returns for one is the server's own notifications, if it has some to send.
Json Notification(const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

Json Request(int id, const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

Json At(int line, int character) {
  return {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", line}, {"character", character}}}};
}

Json Opened(const std::string& text) {
  return Notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", kUri}, {"languageId", "t16"}, {"version", 1}, {"text", text}}}});
}

// A change that carries text but no range replaces the whole document, so the new text must be
// complete.
Json Changed(const std::string& text) {
  return Notification("textDocument/didChange",
                      {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", {{{"text", text}}}}});
}

TEST(ServerTest, DiagnosticsFollowEveryChangeAndAreClearedWhenMended) {
  Server server;
  std::string broken = kProgram;
  // 9 is the length of SHL_NORMA. The 11 letters of KEY_PRESSED start at the same character 16,
  // hence the expected end at 27.
  broken.replace(broken.find("SHL_NORMA"), 9, "KEY_PRESSED");
  std::vector<Json> out = server.Handle(Opened(broken));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(out[0]["params"]["uri"], kUri);
  EXPECT_EQ(out[0]["params"]["diagnostics"],
            Json::parse(R"([{"message":"не совместимые типы операндов zone и KEY_PRESSED  в логическом выражении",
                "range":{"start":{"line":6,"character":16},"end":{"line":6,"character":27}},
                "severity":1,"source":"t16c"}])"));
  // The mended text must still bring a message, with an empty array: a client keeps showing the
  // last diagnostics published for a URI until others replace them.
  out = server.Handle(Changed(kProgram));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["params"]["diagnostics"], Json::array());
}

TEST(ServerTest, AnswersTheRequestsOfAnOpenDocument) {
  Server server;
  server.Handle(Opened(kProgram));
  struct Case {
    Json request;
    const char* result;
  };
  const Case cases[] = {
      {Request(2, "textDocument/definition", At(6, 9)),
       R"({"uri":"file:///unsaved/main.t16","range":{"start":{"line":3,"character":21},"end":{"line":3,"character":25}}})"},
      {Request(3, "textDocument/references", At(3, 22)),
       R"([{"uri":"file:///unsaved/main.t16","range":{"start":{"line":3,"character":21},"end":{"line":3,"character":25}}},
           {"uri":"file:///unsaved/main.t16","range":{"start":{"line":6,"character":8},"end":{"line":6,"character":12}}}])"},
      {Request(4, "textDocument/hover", At(6, 17)),
       R"({"contents":{"kind":"plaintext","value":"SHL_NORMA — ШС_НОРМА — 1 — норма"}})"},
      {Request(5, "textDocument/hover", At(1, 9)), "null"},
      {Request(6, "textDocument/rename", [] {
         Json params = At(6, 9);
         params["newName"] = "шлейф";
         return params;
       }()),
       R"({"changes":{"file:///unsaved/main.t16":[
           {"range":{"start":{"line":3,"character":21},"end":{"line":3,"character":25}},"newText":"шлейф"},
           {"range":{"start":{"line":6,"character":8},"end":{"line":6,"character":12}},"newText":"шлейф"}]}})"},
      {Request(7, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}),
       R"([{"name":"g_flag","detail":"FLAG","kind":13,
            "range":{"start":{"line":2,"character":5},"end":{"line":2,"character":11}},
            "selectionRange":{"start":{"line":2,"character":5},"end":{"line":2,"character":11}}},
           {"name":"Zone","detail":"function","kind":12,
            "range":{"start":{"line":3,"character":9},"end":{"line":3,"character":13}},
            "selectionRange":{"start":{"line":3,"character":9},"end":{"line":3,"character":13}},
            "children":[{"name":"zone","detail":"SHL","kind":13,
              "range":{"start":{"line":3,"character":21},"end":{"line":3,"character":25}},
              "selectionRange":{"start":{"line":3,"character":21},"end":{"line":3,"character":25}}}]}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request["method"].get<std::string>());
    const std::vector<Json> out = server.Handle(c.request);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["id"], c.request["id"]);
    // Comparing parsed values keeps the layout and key order of the expected text from mattering,
    // but the order of array elements still counts.
    EXPECT_EQ(out[0]["result"], Json::parse(c.result));
  }
}

TEST(ServerTest, RefusalsAreErrorsInTheUsersWords) {
  Server server;
  server.Handle(Opened(kProgram));
  // The position is the one where renaming succeeds above, so the refusal can only come from the
  // new name, which the program already uses as a constant.
  Json params = At(6, 9);
  params["newName"] = "FLAG_ON";
  const std::vector<Json> renamed = server.Handle(Request(8, "textDocument/rename", params));
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0]["error"]["message"], "«FLAG_ON» не может быть именем");
  const std::vector<Json> unknown = server.Handle(Request(9, "workspace/symbol", Json::object()));
  ASSERT_EQ(unknown.size(), 1u);
  // -32601 is JSON-RPC's code for a method not found. The notification that follows has no id to
  // answer to, so it must yield nothing, not even an error.
  EXPECT_EQ(unknown[0]["error"]["code"], -32601);
  EXPECT_TRUE(server.Handle(Notification("$/cancelRequest", {{"id", 1}})).empty());
}

TEST(ServerTest, ExitsWithZeroOnlyAfterShutdown) {
  Server polite;
  // The shutdown request alone does not end the session; it decides which status the later exit
  // notification leaves, 0 after it and 1 without it.
  polite.Handle(Request(1, "shutdown", nullptr));
  polite.Handle(Notification("exit", nullptr));
  EXPECT_TRUE(polite.exited());
  EXPECT_EQ(polite.exitStatus(), 0);
  Server abrupt;
  abrupt.Handle(Notification("exit", nullptr));
  EXPECT_TRUE(abrupt.exited());
  EXPECT_EQ(abrupt.exitStatus(), 1);
}

}  // namespace
}  // namespace t16::lsp
