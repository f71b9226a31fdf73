// The account endpoints' callers: a session request of a signed-in user
// (a session still waiting for its second factor is refused), and what
// the request asks for.
#pragma once

#include <set>
#include <string>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"
#include "qzd/people/actor.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

struct SignedIn {
  store::SessionRecord session;
  store::UserRecord user;

  people::Actor Actor() const { return people::Actor::User(user); }
};

// Refuses with 401 what OpenSessionRequest refuses, and a session whose
// user is suspended.
Result<SignedIn> OpenSignedIn(ReadContext& ctx, const Request& request);

// The names listed, comma-separated, in the request's "attrs" query value.
std::set<std::string, std::less<>> RequestedAttrs(const Request& request);

}  // namespace qz::qzd::api
