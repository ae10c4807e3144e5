// The base layer: messages cut out of the byte stream however it arrives,
// and file URIs both ways.
#include <gtest/gtest.h>

#include "lsp/protocol.h"

namespace t16::lsp {
namespace {

TEST(MessageReaderTest, CutsMessagesHoweverTheBytesArrive) {
  // The second header puts another field first and writes the length in lower case; the third body
  // is 4 bytes, not 3, since é takes two.
  const std::string stream = Framed("{\"a\":1}") + "Content-Type: x\r\ncontent-length: 2\r\n\r\n{}" + Framed("[é]");
  // Single bytes split headers, line ends and é alike; the whole stream at once leaves three
  // messages for the inner loop to drain.
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, stream.size()}) {
    SCOPED_TRACE(piece);
    MessageReader reader;
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < stream.size(); i += piece) {
      reader.Feed(std::string_view(stream).substr(i, piece));
      while (auto body = reader.Next()) bodies.push_back(*body);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"a\":1}", "{}", "[é]"}));
  }
}

TEST(MessageReaderTest, DropsAHeaderWithoutItsLengthAndSaysWhatABodyLacks) {
  MessageReader reader;
  // The first length is no number, so its header is dropped; the second promises 4 bytes and 2
  // have come, leaving 2 missing.
  reader.Feed("Content-Length: x1\r\n\r\nContent-Length: 4\r\n\r\nab");
  EXPECT_EQ(reader.Next(), std::nullopt);
  EXPECT_EQ(reader.Missing(), 2u);
  reader.Feed("cd");
  EXPECT_EQ(reader.Next(), "abcd");
  EXPECT_EQ(reader.Missing(), 0u);
}

TEST(UriTest, PathsAndUrisBothWays) {
  struct Case {
    const char* path;
    const char* uri;
  };
  // Escapes are UTF-8 bytes in upper-case hex: д gives %D0%B4. A drive path gains a leading slash
  // in its URI and loses it coming back.
  const Case cases[] = {
      {"/home/a/zone.t16", "file:///home/a/zone.t16"},
      {"/home/a/my zone#1.t16", "file:///home/a/my%20zone%231.t16"},
      {"/дом/зона.t16", "file:///%D0%B4%D0%BE%D0%BC/%D0%B7%D0%BE%D0%BD%D0%B0.t16"},
      {"C:/Проекты/a.t16", "file:///C:/%D0%9F%D1%80%D0%BE%D0%B5%D0%BA%D1%82%D1%8B/a.t16"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UriOfPath(c.path), c.uri);
    EXPECT_EQ(PathOfUri(c.uri), c.path);
  }
  EXPECT_EQ(PathOfUri("file:///c%3A/x.t16"), "c:/x.t16");  // VS Code's spelling of a drive
  EXPECT_EQ(PathOfUri("untitled:Untitled-1"), std::nullopt);
}

}  // namespace
}  // namespace t16::lsp
