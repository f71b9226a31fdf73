// The user list of the caller's account, each user in short, oldest first.
// The query's state, type and e-mail address, when not empty, keep only
// the users that have them (e-mail addresses without regard to ASCII case).
#include "qz/json/writer.h"
#include "qz/protocol/user.h"
#include "qz/url/query_values.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/records/people.h"
#include "qzd/store/accounts.h"

namespace qz::qzd::api {

Result<Response> HandleUsers(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  auto query = url::ParseQuery(request.rawQuery);
  std::string state = query.Get("state"), type = query.Get("type"), email = query.Get("email");
  QZ_ASSIGN_OR_RETURN(auto users, ctx.tx.ListUsers(caller.user.accountUUID));
  std::vector<protocol::PartialUser> reply;
  for (const auto& user : users) {
    if (!state.empty() && user.state != state) continue;
    if (!type.empty() && user.type != type) continue;
    if (!email.empty() && store::EmailKey(user.email) != store::EmailKey(email)) continue;
    reply.push_back(records::PartialUserOf(user));
  }
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
