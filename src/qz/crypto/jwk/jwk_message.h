// The encrypted-message envelope shared by AES-GCM and RSA-OAEP messages.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/record.h"

namespace qz::crypto::jwk {

// Content type of every message this program writes.
inline constexpr std::string_view kJWKContentType = "zv+jwk+json";

struct JwkMessage {
  std::string kid;   // key that encrypted the message
  std::string enc;   // algorithm: the key's "alg", or the RSA-OAEP variant
  std::string cty;   // content type; never checked when reading
  std::string iv;    // GCM nonce, base64url; empty (and not written) for RSA-OAEP
  std::string data;  // ciphertext (and GCM tag), base64url

  bool operator==(const JwkMessage&) const = default;

  static constexpr auto kJSON = json::Record<JwkMessage>(
      "JwkMessage",
      json::Member("kid", &JwkMessage::kid),
      json::Member("enc", &JwkMessage::enc),
      json::Member("cty", &JwkMessage::cty),
      json::Member("iv", &JwkMessage::iv, json::kOmitEmpty),
      json::Member("data", &JwkMessage::data));
};

// Parses a message from JSON text.
Result<JwkMessage> InitJwkMessage(std::string_view json);

// The message as a generic JSON object (written, then read back), for
// embedding in larger request bodies.
Result<nlohmann::json> ToMapStringInterface(const JwkMessage& message);

}  // namespace qz::crypto::jwk
