// An administrator adds a group that its client built, keys and all (see
// people::CreateGroup for what a new group must be).
#include "qzd/api/body.h"
#include "qz/protocol/group.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/people/group_changes.h"

namespace qz::qzd::api {

Result<Response> HandleCreateGroup(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(std::string body, DecryptBody(caller.session, request.body));
  QZ_ASSIGN_OR_RETURN(auto group, DecodeBody<protocol::Group>(body, "Malformed group."));
  QZ_RETURN_IF_ERROR(people::CreateGroup(ctx.tx, caller.user, group, ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
