/*
 * Builds the bytes of HTTP/1.1 replies as strings and sends nothing itself. ReplyBytes makes a
 * whole reply, while FileReplyHead makes only the head for a file body that is sent after it.
 */
#include "qzd/http/reply.h"

namespace qz::qzd::http {
namespace {

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    // A status without a case still gives a well-formed status line; clients go by the number.
    default: return "Status";
  }
}

}  // namespace

std::string ReplyBytes(int status, std::string_view body, bool withBody, bool close, std::string_view contentType,
                       std::string_view headerLines) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " ";
  out += reasonPhrase(status);
  out += "\r\nContent-Type: ";
  out += contentType.empty() ? "application/json" : contentType;
  // The length is that of the full body even when withBody is false, as HEAD announces what GET
  // would send.
  out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  out += headerLines;
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (withBody) out += body;
  return out;
}

std::string FileReplyHead(uint64_t size, bool close) {
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    std::to_string(size) + "\r\n";
  if (close) out += "Connection: close\r\n";
  // The blank line ends the head. Exactly `size` bytes must follow, or a client on a kept
  // connection would misplace the start of the next reply.
  out += "\r\n";
  return out;
}

}  // namespace qz::qzd::http
