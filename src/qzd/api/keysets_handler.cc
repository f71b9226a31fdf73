// The signed-in user's key sets: the primary set first, then the group key
// sets encrypted to it.
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/key_set_list.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"

namespace qz::qzd::api {
namespace {

// Parses one stored JSON member into the field's record type.
template <class T>
Status readPart(std::string_view text, T& out) {
  QZ_ASSIGN_OR_RETURN(out, json::Decode<T>(text));
  return {};
}

Result<protocol::EncryptedKeySet> fromRecord(const store::KeySetRecord& r) {
  protocol::EncryptedKeySet k;
  k.UUID = r.uuid;
  k.EncryptedBy = r.encryptedBy;
  k.SN = r.sn;
  QZ_RETURN_IF_ERROR(readPart(r.encSymKeyJson, k.EncSymKey));
  QZ_RETURN_IF_ERROR(readPart(r.encPriKeyJson, k.EncPriKey));
  QZ_RETURN_IF_ERROR(readPart(r.pubKeyJson, k.PubKey));
  k.EncSPriKey = r.encSPriKeyJson == "null" ? "" : r.encSPriKeyJson;
  k.SPubKey = r.sPubKeyJson == "null" ? "" : r.sPubKeyJson;
  return k;
}

}  // namespace

Result<Response> HandleKeySets(ReadContext& ctx, const Request& request, const Segments&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return Fail("signed-in user " + session.userUUID + " is missing");
  QZ_ASSIGN_OR_RETURN(auto records, ctx.tx.ListKeySets(user->uuid));

  protocol::EncryptedKeySets reply;
  reply.Version = user->keysetVersion;
  reply.KeySets.emplace();
  for (const auto& record : records) {
    QZ_ASSIGN_OR_RETURN(auto keySet, fromRecord(record));
    reply.KeySets->push_back(std::move(keySet));
  }
  return EncryptedReply(session, json::Encode(reply));
}

}  // namespace qz::qzd::api
