// An administrator removes a member from a group.
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/people/group_changes.h"

namespace qz::qzd::api {

Result<Response> HandleRemoveMemberFromGroup(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  // The path names both the group and the member, and the actor tells RemoveMember who asks. If it
  // fails, its error is returned and no "{}" is sent.
  QZ_RETURN_IF_ERROR(people::RemoveMember(ctx.tx, caller.Actor(), path.Segment("group"), path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
