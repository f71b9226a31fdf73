// The public-key display record written by ToJSON of the key forms.
#pragma once

#include <string>

#include "qz/crypto/jwk/pub_key_msg.h"
#include "qz/json/writer.h"

namespace qz::crypto::jwk {

struct pubKeyFingerOutput {
  PubKeyMsg pub_key;
  std::string fingerprint;  // the legible text; left out when empty

  void WriteJson(json::Writer& w) const;
};

}  // namespace qz::crypto::jwk
