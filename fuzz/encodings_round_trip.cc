// Base32, base64url and UUIDs: what is written reads back as the same
// bytes, and reading any text never fails in a way other than an error.
#include "fuzz/fuzz_input.h"
#include "qz/base32/base32.h"
#include "qz/base64/base64.h"
#include "qz/uuid/uuid.h"

namespace {

std::string padded(std::string text, size_t group) {
  while (text.size() % group != 0) text += '=';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = qz::fuzz::AsText(data, size);

  auto fromBase32 = qz::base32::DecodePadded(padded(qz::base32::Encode(bytes), 8));
  QZ_FUZZ_CHECK(fromBase32 && *fromBase32 == bytes);
  if (auto decoded = qz::base32::DecodePadded(bytes)) {
    auto again = qz::base32::DecodePadded(padded(qz::base32::Encode(*decoded), 8));
    QZ_FUZZ_CHECK(again && *again == *decoded);
  }

  std::string unpadded = qz::base64::RawURLEncode(bytes);
  auto strict = qz::base64::RawURLDecodeStrict(unpadded);
  QZ_FUZZ_CHECK(strict && *strict == bytes);
  auto lenient = qz::base64::RawURLDecode(qz::base64::URLEncode(bytes));
  QZ_FUZZ_CHECK(lenient && *lenient == bytes);
  QZ_FUZZ_CHECK(padded(unpadded, 4) == qz::base64::URLEncode(bytes));
  if (auto decoded = qz::base64::RawURLDecode(bytes)) {
    auto again = qz::base64::RawURLDecodeStrict(qz::base64::RawURLEncode(*decoded));
    QZ_FUZZ_CHECK(again && *again == *decoded);
  }
  (void)qz::base64::RawURLDecodeStrict(bytes);

  // A UUID keeps its first 16 bytes; its short form is their base32 text.
  qz::uuid::UUID id = qz::uuid::NewFromBytes(bytes);
  std::string sixteen(bytes.substr(0, 16));
  sixteen.resize(16, '\0');
  QZ_FUZZ_CHECK(id.Bytes() == sixteen);
  QZ_FUZZ_CHECK(qz::uuid::NewFromBytes(id.Bytes()) == id);
  QZ_FUZZ_CHECK(id.Short() == qz::base32::EncodeLower(sixteen));
  QZ_FUZZ_CHECK(id.Long().size() == 36);
  return 0;
}
