/*
 * Resolves a session request to the caller's session and user record together, and splits the
 * query's attribute list into a set.
 */
#include "qzd/api/signed_in.h"

#include "qz/url/query_values.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/session_request.h"

namespace qz::qzd::api {

Result<SignedIn> OpenSignedIn(ReadContext& ctx, const Request& request) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return Fail("signed-in user " + session.userUUID + " is missing");
  if (user->state == store::kUserStateSuspended) return Unauthenticated();
  return SignedIn{std::move(session), std::move(*user)};
}

std::set<std::string, std::less<>> RequestedAttrs(const Request& request) {
  std::set<std::string, std::less<>> names;
  std::string text = url::ParseQuery(request.rawQuery).Get("attrs");
  // Empty names are skipped and duplicates merge. For "a,,b" start goes 0, 2, 3, then 5, past the
  // size of 4, leaving a and b.
  for (size_t start = 0; start <= text.size();) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) names.insert(text.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

}  // namespace qz::qzd::api
