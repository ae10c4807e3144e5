/*
 * Cuts a byte stream into message bodies and converts between paths and file URIs. Feed appends
 * bytes to buffer_, and Next removes one complete message at a time from its front. Missing uses
 * the same header parsing to tell the caller how much of the body is still to be read.
 */
#include "lsp/protocol.h"

#include <cctype>
#include <algorithm>
#include <charconv>

namespace t16::lsp {

bool MessageReader::HeaderLength(std::size_t end, std::size_t& length) const {
  bool found = false;
  for (std::size_t line = 0; line < end;) {
    const std::size_t next = std::min(buffer_.find("\r\n", line), end);
    std::string_view field(buffer_.data() + line, next - line);
    constexpr std::string_view kLength = "content-length:";
    std::string lower(field.substr(0, std::min(field.size(), kLength.size())));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == kLength) {
      field.remove_prefix(kLength.size());
      while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
      const auto [ptr, error] = std::from_chars(field.data(), field.data() + field.size(), length);
      // The digits must fill the rest of the line: "12" is accepted, "12x" and "12 " are not. If
      // the field repeats, the last one decides the result.
      found = error == std::errc() && ptr == field.data() + field.size();
    }
    line = next + 2;
  }
  return found;
}

std::optional<std::string> MessageReader::Next() {
  for (;;) {
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    std::size_t length = 0;
    if (!HeaderLength(end, length)) {
      buffer_.erase(0, end + 4);
      continue;
    }
    // An incomplete message stays in the buffer untouched, so the call can be repeated after the
    // next Feed.
    if (buffer_.size() < end + 4 + length) return std::nullopt;
    std::string body = buffer_.substr(end + 4, length);
    buffer_.erase(0, end + 4 + length);
    return body;
  }
}

std::size_t MessageReader::Missing() const {
  const std::size_t end = buffer_.find("\r\n\r\n");
  std::size_t length = 0;
  if (end == std::string::npos || !HeaderLength(end, length)) return 0;
  // For the body "{}" the header line takes 17 bytes, so the whole message is 17 + 4 + 2 = 23;
  // with 22 bytes buffered, 1 is missing.
  return end + 4 + length > buffer_.size() ? end + 4 + length - buffer_.size() : 0;
}

std::string Framed(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool IsUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
}

}  // namespace

std::optional<std::string> PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');  // after an authority, usually empty
  if (slash == std::string_view::npos) return std::nullopt;
  uri.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a space. A percent sign without two hex digits after it is
    // kept as it is.
    if (uri[i] == '%' && i + 2 < uri.size() + 0 && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // file:///C:/x names the drive's path.
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':') {
    path.erase(0, 1);
  }
  return path;
}

std::string UriOfPath(std::string_view path) {
  std::string uri = "file://";
  if (!path.starts_with('/')) uri += '/';
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    // Each byte is escaped on its own, so a two-byte UTF-8 letter becomes two escapes.
    const auto byte = static_cast<unsigned char>(c == '\\' ? '/' : c);
    if (IsUnreserved(byte)) {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

}  // namespace t16::lsp
