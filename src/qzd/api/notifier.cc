/*
 * Derives a stable name by keyed hash, so the same secret and UUID give the same name.
 */
#include "qzd/api/notifier.h"

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"

namespace qz::qzd::api {

std::string Notifier(const Bytes& serverSecret, std::string_view userUUID) {
  Bytes mac = crypto::sha::HmacSha256(serverSecret, "notifier|" + std::string(userUUID));
  // 16 of the MAC's 32 bytes, 22 characters once encoded.
  return base64::RawURLEncode(std::string_view(mac).substr(0, 16));
}

}  // namespace qz::qzd::api
