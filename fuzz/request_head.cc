// qzd's request head: request line, header lines, Content-Length and the
// limits on each, parsed from whatever prefix of the stream has arrived.
// The first byte chooses tight or default limits and how much of the input
// has arrived so far.
#include "fuzz/fuzz_input.h"
#include "qzd/http/request_head.h"

using qz::qzd::http::HeadRefusal;
using qz::qzd::http::NeedMore;
using qz::qzd::http::RequestHead;
using qz::qzd::http::RequestLimits;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [choice, received] = qz::fuzz::Select(qz::fuzz::AsText(data, size), 4);
  RequestLimits limits;
  if (choice & 1) limits = {.maxHeadBytes = 256, .maxHeaderLines = 4, .maxBodyBytes = 64};
  if (choice & 2) received = received.substr(0, received.size() / 2);
  auto parsed = qz::qzd::http::ParseRequestHead(received, limits);
  if (auto* head = std::get_if<RequestHead>(&parsed)) {
    QZ_FUZZ_CHECK(head->headBytes <= received.size());
    QZ_FUZZ_CHECK(head->headBytes <= limits.maxHeadBytes);
    QZ_FUZZ_CHECK(head->contentLength <= limits.maxBodyBytes);
    QZ_FUZZ_CHECK(head->headers.size() <= limits.maxHeaderLines);
    auto request = qz::qzd::http::ToAPIRequest(*head, std::string(received.substr(head->headBytes)));
    (void)request.Header("Host");
  } else if (auto* refusal = std::get_if<HeadRefusal>(&parsed)) {
    QZ_FUZZ_CHECK(refusal->status >= 400 && refusal->status < 600);
  }
  return 0;
}
