// Base32 with the RFC 4648 alphabet and no padding: every 5 bits become one
// character, and the last group is filled up with zero bits. The short form
// of identifiers is its lower-case text; one-time-password secrets and Duo
// identifiers use the upper-case alphabet.
#pragma once

#include <string>
#include <string_view>

namespace qz::base32 {

// "A".."Z" and "2".."7".
std::string Encode(std::string_view bytes);
// "a".."z" and "2".."7".
std::string EncodeLower(std::string_view bytes);

}  // namespace qz::base32
