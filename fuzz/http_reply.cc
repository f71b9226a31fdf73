// qz's HTTP reply reader: status line, interim replies, headers, bodies
// framed by Content-Length, chunks or the end of the stream, and the body
// limit. The reply arrives in pieces whose sizes the input chooses, so that
// every read can end anywhere.
#include <algorithm>

#include "fuzz/fuzz_input.h"
#include "qz/transport/http_response_reader.h"

namespace {

class PiecewiseSource : public qz::transport::ByteSource {
 public:
  PiecewiseSource(std::string_view bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
  qz::Result<size_t> Read(char* buffer, size_t size) override {
    size_t n = std::min({size, piece_, bytes_.size()});
    std::copy_n(bytes_.data(), n, buffer);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  size_t piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The selector: pieces of 1 to 64 bytes, a small or a large body limit,
  // the body kept or handed to a sink.
  auto [choice, reply] = qz::fuzz::Select(qz::fuzz::AsText(data, size), 256);
  size_t piece = choice % 64 + 1;
  uint64_t limit = choice & 64 ? 1u << 20 : 100;
  bool toSink = choice & 128;

  PiecewiseSource source(reply, piece);
  qz::transport::HTTPReader reader(source);
  uint64_t sunk = 0;
  qz::transport::BodySink sink = [&](std::string_view part) -> qz::Status {
    sunk += part.size();
    return {};
  };
  auto read = qz::transport::ReadHTTPResponse(reader, limit, toSink ? &sink : nullptr);
  if (read) {
    QZ_FUZZ_CHECK(read->response.body.size() <= limit);
    QZ_FUZZ_CHECK(sunk <= limit);
    QZ_FUZZ_CHECK(reader.Received() <= reply.size());
  }
  return 0;
}
