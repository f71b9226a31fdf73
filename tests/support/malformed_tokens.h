// Texts that come close to a session token and are none: a token is
// exactly 43 characters of the base64url alphabet ("A"-"Z", "a"-"z",
// "0"-"9", "-", "_"), the 32 key bytes without padding. Every test that
// checks where tokens are refused takes its cases from here.
#pragma once

#include <string>
#include <vector>

namespace qz::testing {

// Near misses of `token`, a good one.
inline std::vector<std::string> MalformedTokens(const std::string& token) {
  const std::string tail = token.substr(1);
  return {
      token.substr(0, 42),                  // one character short
      token + "A",                          // one too many
      token + "=",                          // padded, as standard base64 would write it
      token.substr(0, 42) + "=",            // 43 characters, the last one padding
      "+" + tail,                           // the standard alphabet's characters
      "/" + tail,
      " " + tail,                           // white space inside
      token.substr(0, 41) + "\xc3\xa9",     // 43 bytes, not all ASCII
      std::string(43, '\0'),
      "",
  };
}

}  // namespace qz::testing
