// The bytes of a reply: status line, headers and body, sent as one write so
// that no part of it waits on the acknowledgement of another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::qzd::http {

// A reply of `contentType` (JSON when empty). `withBody` is false for HEAD;
// `close` says the server closes the connection after it. `headerLines`
// are further headers, each line ending in CRLF.
std::string ReplyBytes(int status, std::string_view body, bool withBody, bool close,
                       std::string_view contentType = {}, std::string_view headerLines = {});

// The status line and headers of a 200 reply whose body, `size` bytes of
// "application/octet-stream", follows separately.
std::string FileReplyHead(uint64_t size, bool close);

}  // namespace qz::qzd::http
