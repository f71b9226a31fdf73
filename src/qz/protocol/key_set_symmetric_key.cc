/*
 * Decodes the stored salt and gives the envelope's JSON form, leaving out the MUK parameters.
 */
#include "qz/protocol/key_set_symmetric_key.h"

#include "qz/base64/base64.h"

namespace qz::protocol {

Bytes EncryptedSymmetricKey::Salt() const { return base64::RawURLDecode(P2S).value_or(Bytes()); }

Result<nlohmann::json> EncryptedSymmetricKey::ToMapStringInterface() const {
  return crypto::jwk::ToMapStringInterface(*this);
}

}  // namespace qz::protocol
