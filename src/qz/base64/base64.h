// Base64url (RFC 4648 section 5), the text form of keys, IVs, ciphertexts
// and salts on the wire and on disk.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::base64 {

// Encodes without "=" padding.
std::string RawURLEncode(std::string_view bytes);
// Encodes with "=" padding (the data of RSA-OAEP messages keeps it).
std::string URLEncode(std::string_view bytes);

// Restores missing "=" padding from the length, then decodes strictly as
// padded base64url, so both padded and unpadded text are accepted.
Result<Bytes> RawURLDecode(std::string_view text);

// Decodes text that must carry no padding at all (key material, salts).
Result<Bytes> RawURLDecodeStrict(std::string_view text);

}  // namespace qz::base64
