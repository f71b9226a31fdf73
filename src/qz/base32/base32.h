// Base32 with the RFC 4648 alphabet and no padding: every 5 bits become one
// character, and the last group is filled up with zero bits. The short form
// of identifiers is its lower-case text; one-time-password secrets and Duo
// identifiers use the upper-case alphabet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz::base32 {

// "A".."Z" and "2".."7".
std::string Encode(std::string_view bytes);
// "a".."z" and "2".."7".
std::string EncodeLower(std::string_view bytes);

// Decodes the padded upper-case form: the text is whole groups of 8
// characters, the last group possibly ending in "=" padding of a length
// that an encoder writes (1, 3, 4 or 6). None when it is not.
std::optional<std::string> DecodePadded(std::string_view text);

}  // namespace qz::base32
