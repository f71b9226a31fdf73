/*
 * Converts key sets between store rows, whose key members are JSON text, and the protocol's type,
 * and picks a user's primary set out of its rows. EncSPriKey and SPubKey are passed on as raw
 * text; the other three are decoded, and a failure in one fails the whole conversion.
 */
#include "qzd/replies/key_sets.h"

#include <string>

#include "qz/json/writer.h"

namespace qz::qzd::replies {
namespace {

// Stored when EncSPriKey or SPubKey is empty. EncryptedKeySetOf and KeySetRecordOf must agree on
// it, or an empty member would not survive the round trip.
constexpr char kNull[] = "null";

}  // namespace

Result<protocol::EncryptedKeySet> EncryptedKeySetOf(const store::KeySetRecord& r) {
  protocol::EncryptedKeySet k;
  k.UUID = r.uuid;
  k.EncryptedBy = r.encryptedBy;
  k.SN = r.sn;
  QZ_ASSIGN_OR_RETURN(k.EncSymKey, ReadStored<protocol::EncryptedSymmetricKey>(r.encSymKeyJSON));
  QZ_ASSIGN_OR_RETURN(k.EncPriKey, ReadStored<crypto::jwk::JwkMessage>(r.encPriKeyJSON));
  QZ_ASSIGN_OR_RETURN(k.PubKey, ReadStored<crypto::jwk::PubKeyMsg>(r.pubKeyJSON));
  k.EncSPriKey = r.encSPriKeyJSON == kNull ? "" : r.encSPriKeyJSON;
  k.SPubKey = r.sPubKeyJSON == kNull ? "" : r.sPubKeyJSON;
  return k;
}

// The first match in the order of ListKeySets wins.
Result<std::optional<store::KeySetRecord>> PrimaryKeySet(store::ReadTx& tx, std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto keySets, tx.ListKeySets(userUUID));
  for (auto& k : keySets)
    if (k.encryptedBy == protocol::kEncryptedByMP) return std::move(k);
  return std::nullopt;
}

store::KeySetRecord KeySetRecordOf(std::string_view ownerUUID, const protocol::EncryptedKeySet& k, int64_t now) {
  store::KeySetRecord r;
  r.ownerUUID = std::string(ownerUUID);
  r.uuid = k.UUID;
  r.encryptedBy = k.EncryptedBy;
  r.sn = k.SN;
  r.encSymKeyJSON = json::Encode(k.EncSymKey);
  r.encPriKeyJSON = json::Encode(k.EncPriKey);
  r.pubKeyJSON = json::Encode(k.PubKey);
  r.encSPriKeyJSON = k.EncSPriKey.empty() ? kNull : k.EncSPriKey;
  r.sPubKeyJSON = k.SPubKey.empty() ? kNull : k.SPubKey;
  r.createdAt = now;
  return r;
}

}  // namespace qz::qzd::replies
