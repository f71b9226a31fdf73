/*
 * Reads the envelope from JSON text and turns it into a generic object, where an empty iv is
 * absent.
 */
#include "qz/crypto/jwk/jwk_message.h"

#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::crypto::jwk {

Result<JwkMessage> InitJwkMessage(std::string_view json) { return json::Decode<JwkMessage>(json); }

Result<nlohmann::json> ToMapStringInterface(const JwkMessage& message) {
  return json::Parse(json::Encode(message));
}

}  // namespace qz::crypto::jwk
