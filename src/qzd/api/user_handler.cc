// One user of the caller's account, with the parts the request asks for:
// "pubkey", "groups" (memberships) and "vault-access". A user of another
// account is not found.
#include "qz/json/writer.h"
#include "qz/protocol/user.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/records/people.h"

namespace qz::qzd::api {

Result<Response> HandleUser(ReadContext& ctx, const Request& request, const Segments& segments) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto user, people::UserOfActor(ctx.tx, caller.Actor(), segments.back()));
  auto attrs = RequestedAttrs(request);
  auto asks = [&](protocol::UserAttr attr) { return attrs.contains(protocol::Name(attr)); };
  records::UserParts parts{asks(protocol::UserAttr::kPubKey), asks(protocol::UserAttr::kGroups),
                           asks(protocol::UserAttr::kVaultAccess)};
  QZ_ASSIGN_OR_RETURN(auto reply, records::UserOf(ctx.tx, user, parts));
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
