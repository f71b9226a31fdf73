// Values qz reads from the user, the server or an item: one-time-password
// setups (a base32 secret or an "otpauth://" address), account keys,
// account addresses and URLs, query strings and percent-escapes, and the
// generated files' template filler. The first byte chooses which.
#include <functional>

#include "docs/fill_template.h"
#include "fuzz/fuzz_input.h"
#include "qz/client/api.h"
#include "qz/client/totp.h"
#include "qz/crypto/account_key.h"
#include "qz/transport/http_url.h"
#include "qz/url/escape.h"
#include "qz/url/parsed_url.h"
#include "qz/url/query_values.h"

namespace {

using namespace qz;

void totpSetup(std::string_view text) {
  (void)client::GetTOTPOpts(text);
  (void)client::TOTPCodeOfSetup(text, 1700000000);
}

// A key that reads writes as a text that reads as the same key.
void accountKey(std::string_view text) {
  auto key = crypto::FindAccountKey(text);
  if (!key) return;
  auto again = crypto::FindAccountKey((*key)->String());
  QZ_FUZZ_CHECK(again.has_value());
  QZ_FUZZ_CHECK((*again)->String() == (*key)->String());
}

void parsedURL(std::string_view text) {
  auto parsed = url::ParseURL(text);
  if (!parsed) return;
  (void)parsed->String();
  (void)parsed->Hostname();
  (void)parsed->Port();
  (void)parsed->RequestURI();
  (void)parsed->EscapedPath();
  (void)parsed->EscapedFragment();
}

void accountAddress(std::string_view text) {
  if (auto address = client::QzURL::New(text)) {
    (void)address->Shorthand();
    (void)address->String();
  }
  (void)transport::ParseHTTPURL(text);
  (void)transport::QuoteURLForError(text);
}

void escapes(std::string_view text) {
  (void)url::ParseQuery(text);
  for (auto mode : {url::Encoding::kPath, url::Encoding::kPathSegment, url::Encoding::kHost,
                    url::Encoding::kQueryComponent, url::Encoding::kFragment}) {
    // What is escaped unescapes to itself.
    auto back = url::Unescape(url::Escape(text, mode), mode);
    if (mode != url::Encoding::kHost) QZ_FUZZ_CHECK(back && *back == text);
    (void)url::Unescape(text, mode);
  }
}

void fillTemplate(std::string_view text) {
  static const docs::TemplateValues values = {{"NAME", "qz"}, {"VERSION", "@NAME@"}, {"EMPTY", ""}};
  (void)docs::FillTemplate(text, values);
}

const std::function<void(std::string_view)> kReaders[] = {totpSetup, accountKey, parsedURL,
                                                           accountAddress, escapes, fillTemplate};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [choice, text] = qz::fuzz::Select(qz::fuzz::AsText(data, size), std::size(kReaders));
  kReaders[choice](text);
  return 0;
}
