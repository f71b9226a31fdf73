// An administrator adds users to a group with the memberships its client
// built (see people::AddMembers for what they must be).
#include <vector>

#include "qz/json/reader.h"
#include "qz/protocol/group.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/people/group_changes.h"

namespace qz::qzd::api {

Result<Response> HandleAddMemberToGroup(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(std::string body, DecryptBody(caller.session, request.body));
  // The body is a list of memberships.
  auto list = json::Parse(body);
  std::vector<protocol::GroupMembership> memberships;
  if (!list || !list->is_array() || !json::ReadValue(*list, memberships, "memberships"))
    return BadRequest("Malformed group membership.");
  QZ_RETURN_IF_ERROR(people::AddMembers(ctx.tx, caller.Actor(), path.Segment("group"), memberships, ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
