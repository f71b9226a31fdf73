// The signed-in user's key sets: the primary set first, then the group key
// sets encrypted to it.
#include "qz/json/writer.h"
#include "qz/protocol/key_set_list.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/records/key_sets.h"

namespace qz::qzd::api {

Result<Response> HandleKeySets(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return Fail("signed-in user " + session.userUUID + " is missing");
  QZ_ASSIGN_OR_RETURN(auto stored, ctx.tx.ListKeySets(user->uuid));

  protocol::EncryptedKeySets reply;
  reply.Version = user->keysetVersion;
  reply.KeySets.emplace();
  for (const auto& record : stored) {
    QZ_ASSIGN_OR_RETURN(auto keySet, records::EncryptedKeySetOf(record));
    reply.KeySets->push_back(std::move(keySet));
  }
  return EncryptedReply(session, json::Encode(reply));
}

}  // namespace qz::qzd::api
