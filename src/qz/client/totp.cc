/*
 * Reads a stored one-time-password setup and computes its code. GetTOTPOpts takes the secret and
 * options from an address, or treats the whole value as the secret and leaves the options at their
 * defaults; both ways meet in Base32Filter. TOTPCodeOfSetup feeds the result to the code function.
 */
#include "qz/client/totp.h"

#include <charconv>

#include "qz/ascii.h"
#include "qz/unicode/case_mapping.h"
#include "qz/url/parsed_url.h"

namespace qz::client {
namespace {

constexpr std::string_view kScheme = "otpauth://";

bool startsWithScheme(std::string_view value) {
  // substr cuts the count to the text's length, so a value shorter than the scheme compares
  // unequal instead of reading past its end.
  return EqualsIgnoringAsciiCase(value.substr(0, kScheme.size()), kScheme);
}

// A decimal integer with an optional sign; anything else gives 0.
int64_t periodOf(std::string_view text) {
  // from_chars accepts a leading minus but not a plus, so the plus is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must also reach the end of the text: "30" gives 30, while "30s", an empty text and a
  // number too large for 64 bits give 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

crypto::TOTPAlgorithm algorithmOf(std::string_view name) {
  if (name == "MD5") return crypto::TOTPAlgorithm::kMD5;
  if (name == "SHA256") return crypto::TOTPAlgorithm::kSHA256;
  if (name == "SHA512") return crypto::TOTPAlgorithm::kSHA512;
  return crypto::TOTPAlgorithm::kSHA1;
}

}  // namespace

std::string Base32Filter(std::string_view text) {
  std::string out;
  for (char c : unicode::ToUpper(text))
    if ((c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7')) out += c;
  return out;
}

Result<TOTPSetup> GetTOTPOpts(std::string_view value) {
  TOTPSetup setup;
  std::string secret;
  if (startsWithScheme(value)) {
    auto parsed = url::ParseURL(value);
    // The parser's message would quote the address, secret included.
    if (!parsed) return Fail("The one-time password setup is not a valid otpauth:// address");
    url::QueryValues query = parsed->Query();
    setup.opts.digits = query.Get("digits") == "8" ? 8 : 6;
    setup.opts.algorithm = algorithmOf(query.Get("alg"));
    setup.opts.period = periodOf(query.Get("period"));
    secret = query.Get("secret");
  } else {
    secret = value;
  }
  setup.secret = Base32Filter(secret);
  // Tested after the filter, so a text such as "01-89", of which nothing is left, fails just as an
  // empty one does.
  if (setup.secret.empty()) return Fail("TOTP secret is invalid or missing");
  return setup;
}

Result<std::string> TOTPCodeOfSetup(std::string_view value, int64_t unixTime) {
  QZ_ASSIGN_OR_RETURN(auto setup, GetTOTPOpts(value));
  return crypto::TOTPCode(setup.secret, unixTime, setup.opts);
}

}  // namespace qz::client
