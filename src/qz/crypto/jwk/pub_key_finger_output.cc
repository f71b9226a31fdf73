/*
 * Writes a public key as JSON, with its fingerprint text only when there is one.
 */
#include "qz/crypto/jwk/pub_key_finger_output.h"

namespace qz::crypto::jwk {

void pubKeyFingerOutput::WriteJson(json::Writer& w) const {
  w.BeginObject().Member("pubKey", pub_key);
  if (!fingerprint.empty()) w.Member("fingerprint", fingerprint);
  w.EndObject();
}

}  // namespace qz::crypto::jwk
