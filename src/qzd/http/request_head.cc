#include "qzd/http/request_head.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qz/ascii.h"

namespace qz::qzd::http {
namespace {

bool isTokenChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!isTokenChar(c)) return false;
  return true;
}

// Visible ASCII, space, tab and bytes of other encodings; no control bytes.
bool isFieldValue(std::string_view text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

bool isTarget(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  return true;
}

// Whether a comma-separated header value lists `token`.
bool listsToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    if (equalsIgnoreCase(trimSpace(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// A Content-Length value: decimal digits only, of a number that fits 64
// bits. A longer one is refused rather than read modulo 2^64, which would
// take the rest of the body for the next request.
std::optional<uint64_t> parseLength(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint64_t length = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

struct HeadLines {
  std::vector<std::string_view> lines;  // request line first, without line ends
  size_t headBytes = 0;
};

// Splits the head into lines once its blank line has arrived. Lines end in
// CRLF or a bare LF.
std::variant<NeedMore, HeadLines, HeadRefusal> splitHead(std::string_view received, const RequestLimits& limits) {
  constexpr int kTooLarge = 431;
  size_t pos = 0;
  while (pos < received.size() && (received[pos] == '\r' || received[pos] == '\n')) ++pos;
  // A request starts with its method. Bytes that cannot (a TLS client's
  // handshake, which starts with 0x16) are refused at once: that client
  // waits for an answer and would otherwise wait out the head's deadline.
  if (pos < received.size() && !isTokenChar(static_cast<unsigned char>(received[pos]))) return HeadRefusal{400};
  HeadLines head;
  while (true) {
    size_t end = received.find('\n', pos);
    if (end == std::string_view::npos) {
      if (received.size() > limits.maxHeadBytes) return HeadRefusal{kTooLarge};
      return NeedMore{};
    }
    if (end + 1 > limits.maxHeadBytes) return HeadRefusal{kTooLarge};
    std::string_view line = received.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    pos = end + 1;
    if (line.empty() && !head.lines.empty()) {
      head.headBytes = pos;
      return head;
    }
    head.lines.push_back(line);
    if (head.lines.size() > limits.maxHeaderLines + 1) return HeadRefusal{kTooLarge};
  }
}

}  // namespace

std::variant<NeedMore, RequestHead, HeadRefusal> ParseRequestHead(std::string_view received,
                                                                  const RequestLimits& limits) {
  auto split = splitHead(received, limits);
  if (auto* refusal = std::get_if<HeadRefusal>(&split)) return *refusal;
  if (std::holds_alternative<NeedMore>(split)) return NeedMore{};
  const HeadLines& lines = std::get<HeadLines>(split);
  constexpr HeadRefusal kBad{400};

  RequestHead head;
  head.headBytes = lines.headBytes;
  std::string_view requestLine = lines.lines.front();
  size_t first = requestLine.find(' '), second = requestLine.find(' ', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return kBad;
  std::string_view method = requestLine.substr(0, first);
  std::string_view target = requestLine.substr(first + 1, second - first - 1);
  std::string_view version = requestLine.substr(second + 1);
  if (!isToken(method) || !isTarget(target)) return kBad;
  if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.' ||
      version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
    return kBad;
  if (version[5] != '1') return HeadRefusal{505};
  bool http10 = version[7] == '0';
  head.method = std::string(method);
  head.target = std::string(target);

  std::optional<std::string_view> contentLength;
  bool transferEncoding = false;
  std::string_view connection;
  for (size_t i = 1; i < lines.lines.size(); ++i) {
    std::string_view line = lines.lines[i];
    size_t colon = line.find(':');
    // A line that starts with white space would fold onto the previous one.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return kBad;
    std::string_view name = line.substr(0, colon), value = trimSpace(line.substr(colon + 1));
    if (!isFieldValue(value)) return kBad;
    if (equalsIgnoreCase(name, "Content-Length")) {
      if (contentLength && *contentLength != value) return kBad;
      contentLength = value;
    } else if (equalsIgnoreCase(name, "Transfer-Encoding")) {
      transferEncoding = true;
    } else if (equalsIgnoreCase(name, "Connection")) {
      connection = value;
    }
    auto [header, added] = head.headers.emplace(std::string(name), std::string(value));
    // The proxies in front may each add a line of their own: the list is
    // all of them, in order, as one line (client_address.h reads it).
    if (!added && equalsIgnoreCase(name, "X-Forwarded-For")) header->second += ", " + std::string(value);
  }
  // Bodies come with their length; one framed both ways, which a proxy in
  // front may read the other way, is malformed.
  if (transferEncoding) return contentLength ? kBad : HeadRefusal{501};
  if (contentLength) {
    std::optional<uint64_t> length = parseLength(*contentLength);
    if (!length) return kBad;
    if (*length > limits.maxBodyBytes) return HeadRefusal{413};
    head.contentLength = static_cast<size_t>(*length);
  }
  head.keepAlive = http10 ? listsToken(connection, "keep-alive") : !listsToken(connection, "close");
  return head;
}

api::Request ToAPIRequest(const RequestHead& head, std::string body) {
  api::Request out;
  out.method = head.method;
  std::string_view target = head.target;
  target = target.substr(0, target.find('#'));
  size_t query = target.find('?');
  out.rawPath = std::string(target.substr(0, query));
  if (query != std::string_view::npos) out.rawQuery = std::string(target.substr(query + 1));
  out.headers = head.headers;
  out.body = std::move(body);
  return out;
}

}  // namespace qz::qzd::http
