// The Language Server Protocol's base layer: messages framed by a
// Content-Length header, and file URIs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t16::lsp {

// Collects the bytes read from the client and hands out each whole
// message's body. A header without a Content-Length, or one that is not a
// number, is dropped with the bytes up to its blank line.
class MessageReader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  std::optional<std::string> Next();
  // How many more bytes the message begun needs, once its header is whole;
  // 0 while the header is still coming.
  std::size_t Missing() const;

 private:
  // The Content-Length of the header that ends at end; false for none.
  bool HeaderLength(std::size_t end, std::size_t& length) const;

  std::string buffer_;
};

// A body with its header, as the server writes it.
std::string Framed(std::string_view body);

// file:///a/b%20c → /a/b c (file:///C:/x → C:/x); nullopt for any other scheme.
std::optional<std::string> PathOfUri(std::string_view uri);
std::string UriOfPath(std::string_view path);

}  // namespace t16::lsp
