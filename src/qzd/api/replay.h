// Replayed session requests. The MAC signs a request's method, host, path,
// query and request ID, not its body, and the request ID is no counter: it
// is the milliseconds since the client made the session plus a random
// start. It grows with time, but two requests of one millisecond share it
// (also those of two processes using one session), and requests may arrive
// a little out of order. So per session the server remembers the requests
// whose IDs lie within a window below the newest ID it has seen, and:
//   - refuses an ID further below the newest than the window, which nothing
//     remembered could tell from a replay;
//   - refuses a request that repeats a remembered one (same ID, MAC and
//     body), unless it is a GET: a GET changes nothing and its reply opens
//     only with the session key, and two processes may well send the same
//     GET in one millisecond.
// An honest client's requests differ in their URL, their body (encrypted
// under a fresh IV) or their millisecond, so it is never refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

inline constexpr int64_t kReplayWindowMilliseconds = 5 * 60 * 1000;

// A 401 refusal for a replay of a request with a valid MAC; otherwise
// remembers the request (with a later write) and succeeds.
Status RefuseReplay(ReadContext& ctx, const Request& request, std::string_view sessionID);

}  // namespace qz::qzd::api
