#include "qz/transport/http_response_reader.h"

#include <algorithm>

namespace qz::transport {
namespace {

constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kMaxChunkLine = 4 * 1024;
constexpr std::string_view kHeadersTooLong = "response headers exceed 65536 bytes";

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1.x SSS reason"; the reason may be missing.
Status parseStatusLine(std::string_view line, HTTPResponse& response, bool& http10) {
  auto bad = [] { return Fail("malformed HTTP status line"); };
  if (line.size() < 12 || !line.starts_with("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
    return bad();
  http10 = line[7] == '0';
  std::string_view code = line.substr(9, 3);
  if (!std::all_of(code.begin(), code.end(), isDigit) || code[0] == '0') return bad();
  std::string_view rest = line.substr(12);
  if (!rest.empty() && rest.front() != ' ') return bad();
  std::string_view reason = trim(rest);
  if (!IsValidHeaderValue(reason)) return bad();
  response.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  response.reason = std::string(reason);
  return {};
}

// Header lines up to the empty line, within the remaining byte budget.
Status readHeaderLines(HTTPReader& reader, size_t& budget, std::string_view eofMessage,
                       HTTPHeaders& headers) {
  while (true) {
    QZ_ASSIGN_OR_RETURN(std::string line, reader.ReadLine(budget, eofMessage, kHeadersTooLong));
    budget -= std::min(budget, line.size() + 2);
    if (line.empty()) return {};
    auto colon = line.find(':');
    // Folded continuation lines and names with white space are refused.
    if (colon == std::string::npos) return Fail("malformed HTTP response header");
    std::string_view name(line.data(), colon);
    std::string_view value = trim(std::string_view(line).substr(colon + 1));
    if (!IsHTTPToken(name) || !IsValidHeaderValue(value))
      return Fail("malformed HTTP response header");
    headers.push_back({std::string(name), std::string(value)});
  }
}

// Whether a comma-separated header (all its occurrences) lists the token.
bool headerHasToken(const HTTPHeaders& headers, std::string_view name, std::string_view token) {
  for (const auto& header : headers) {
    if (!EqualsIgnoreCase(header.name, name)) continue;
    std::string_view list = header.value;
    while (true) {
      auto comma = list.find(',');
      if (EqualsIgnoreCase(trim(list.substr(0, comma)), token)) return true;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return false;
}

// The body length, if the headers declare one; all declarations must agree.
Result<std::optional<uint64_t>> contentLength(const HTTPHeaders& headers) {
  std::optional<uint64_t> length;
  for (const auto& header : headers) {
    if (!EqualsIgnoreCase(header.name, "Content-Length")) continue;
    std::string_view list = header.value;
    while (true) {
      auto comma = list.find(',');
      std::string_view text = trim(list.substr(0, comma));
      if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit))
        return Fail("malformed Content-Length header");
      uint64_t value = 0;
      for (char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
      if (length && *length != value) return Fail("conflicting Content-Length headers");
      length = value;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return length;
}

Status bodyTooLong(uint64_t limit) {
  return Fail("response body exceeds the limit of " + std::to_string(limit) + " bytes");
}

// Where a body's bytes go, within its limit: into the response, or to the
// caller's sink.
class BodyOut {
 public:
  BodyOut(HTTPResponse& response, const BodySink* sink, uint64_t limit)
      : response_(response), sink_(sink), limit_(limit) {}

  uint64_t Room() const { return limit_ - size_; }
  Status TooLong() const { return bodyTooLong(limit_); }
  Status Put(std::string_view piece) {
    if (piece.size() > Room()) return TooLong();
    size_ += piece.size();
    if (sink_) return (*sink_)(piece);
    response_.body.append(piece);
    return {};
  }
  BodySink AsSink() {
    return [this](std::string_view piece) { return Put(piece); };
  }

 private:
  HTTPResponse& response_;
  const BodySink* sink_;
  uint64_t limit_;
  uint64_t size_ = 0;
};

Status readChunkedBody(HTTPReader& reader, HTTPResponse& response, BodyOut& out) {
  auto bad = [] { return Fail("malformed chunked encoding"); };
  constexpr std::string_view kTruncated = "unexpected EOF in chunked body";
  while (true) {
    QZ_ASSIGN_OR_RETURN(std::string line,
                        reader.ReadLine(kMaxChunkLine, kTruncated, "malformed chunk size"));
    std::string_view size = trim(std::string_view(line).substr(0, line.find(';')));
    if (size.empty() || size.size() > 15) return Fail("malformed chunk size");
    uint64_t length = 0;
    for (char c : size) {
      int digit = isDigit(c) ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
      if (digit < 0) return Fail("malformed chunk size");
      length = length * 16 + static_cast<uint64_t>(digit);
    }
    if (length == 0) break;
    if (length > out.Room()) return out.TooLong();
    QZ_RETURN_IF_ERROR(reader.ReadExactly(length, out.AsSink()));
    QZ_ASSIGN_OR_RETURN(std::string end, reader.ReadLine(2, kTruncated, "malformed chunked encoding"));
    if (!end.empty()) return bad();
  }
  size_t budget = kMaxResponseHeaderBytes;
  return readHeaderLines(reader, budget, kTruncated, response.trailers);
}

}  // namespace

Result<bool> HTTPReader::fill() {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > kReadChunk) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  auto count = source_.Read(buffer_.data() + old, kReadChunk);
  buffer_.resize(old + (count ? *count : 0));
  if (!count) return std::unexpected(count.error());
  received_ += *count;
  return *count > 0;
}

Result<std::string> HTTPReader::ReadLine(size_t limit, std::string_view eofMessage,
                                         std::string_view tooLongMessage) {
  size_t searched = 0;
  while (true) {
    std::string_view pending = std::string_view(buffer_).substr(start_);
    auto newline = pending.find('\n', searched);
    if (newline != std::string_view::npos) {
      if (newline + 1 > limit) return Fail(std::string(tooLongMessage));
      std::string line(pending.substr(0, newline));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start_ += newline + 1;
      return line;
    }
    if (pending.size() >= limit) return Fail(std::string(tooLongMessage));
    searched = pending.size();
    QZ_ASSIGN_OR_RETURN(bool more, fill());
    if (!more) return Fail(std::string(eofMessage));
  }
}

Status HTTPReader::ReadExactly(uint64_t count, const BodySink& put) {
  while (count > 0) {
    if (Buffered() == 0) {
      QZ_ASSIGN_OR_RETURN(bool more, fill());
      if (!more) return Fail("unexpected EOF: response body truncated");
    }
    size_t take = static_cast<size_t>(std::min<uint64_t>(count, Buffered()));
    QZ_RETURN_IF_ERROR(put(std::string_view(buffer_).substr(start_, take)));
    start_ += take;
    count -= take;
  }
  return {};
}

Status HTTPReader::ReadToEnd(const BodySink& put) {
  while (true) {
    QZ_RETURN_IF_ERROR(put(std::string_view(buffer_).substr(start_)));
    start_ = buffer_.size();
    QZ_ASSIGN_OR_RETURN(bool more, fill());
    if (!more) return {};
  }
}

Result<HTTPResponse> ReadResponseHead(HTTPReader& reader, bool& http10) {
  size_t budget = kMaxResponseHeaderBytes;
  while (true) {
    HTTPResponse response;
    std::string_view eofMessage = reader.Received() == 0
                                      ? "server closed the connection without a response"
                                      : "unexpected EOF in response headers";
    QZ_ASSIGN_OR_RETURN(std::string line,
                        reader.ReadLine(budget, eofMessage, kHeadersTooLong));
    budget -= std::min(budget, line.size() + 2);
    QZ_RETURN_IF_ERROR(parseStatusLine(line, response, http10));
    QZ_RETURN_IF_ERROR(readHeaderLines(reader, budget, "unexpected EOF in response headers",
                                       response.headers));
    if (response.status == 101) return Fail("unexpected 101 Switching Protocols response");
    if (response.status >= 200) return response;
  }
}

Result<ReceivedResponse> ReadHTTPResponse(HTTPReader& reader, uint64_t maxBodyBytes, const BodySink* sink) {
  ReceivedResponse received;
  bool http10 = false;
  QZ_ASSIGN_OR_RETURN(received.response, ReadResponseHead(reader, http10));
  HTTPResponse& response = received.response;
  // Memory grows with the data actually received, not with what the peer
  // announced.
  BodyOut out(response, sink && response.status == 200 ? sink : nullptr, maxBodyBytes);
  bool keepAlive = !http10 && !headerHasToken(response.headers, "Connection", "close");

  if (response.status == 204 || response.status == 304) {
    received.reusable = keepAlive;
    return received;
  }
  if (response.Header("Transfer-Encoding")) {
    // We ask for no coding, so chunked is the only one that can come.
    for (const auto& header : response.headers)
      if (EqualsIgnoreCase(header.name, "Transfer-Encoding") &&
          !EqualsIgnoreCase(trim(header.value), "chunked"))
        return Fail("unsupported transfer encoding");
    QZ_RETURN_IF_ERROR(readChunkedBody(reader, response, out));
    // A length beside chunked coding hints at a confused peer: do not reuse.
    received.reusable = keepAlive && !response.Header("Content-Length");
    return received;
  }
  QZ_ASSIGN_OR_RETURN(auto length, contentLength(response.headers));
  if (length) {
    if (*length > maxBodyBytes)
      return Fail("response body of " + std::to_string(*length) + " bytes exceeds the limit of " +
                  std::to_string(maxBodyBytes) + " bytes");
    QZ_RETURN_IF_ERROR(reader.ReadExactly(*length, out.AsSink()));
    received.reusable = keepAlive;
    return received;
  }
  QZ_RETURN_IF_ERROR(reader.ReadToEnd(out.AsSink()));
  return received;
}

}  // namespace qz::transport
