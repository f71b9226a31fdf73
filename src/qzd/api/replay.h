// Replayed session requests. The MAC signs a request's method, host, path,
// query and request ID, not its body, and the request ID is no counter: it
// is the milliseconds since the client made the session plus a random
// start. It grows with time, but two requests of one millisecond share it
// (also those of two processes using one session), and requests may arrive
// a little out of order. So per session the server remembers the requests
// whose IDs lie within a window below the newest ID it has seen, and:
//   - refuses an ID further below the newest than the window, which nothing
//     remembered could tell from a replay;
//   - refuses a request that repeats a remembered one, unless it is a GET:
//     a GET changes nothing and its reply opens only with the session key,
//     and two processes may well send the same GET in one millisecond.
// What makes a request "the same" is only what nobody can vary without the
// session key. A request without a body, or with one the key does not seal
// (an upload), is its ID and MAC. A sealed body is its envelope's IV and
// ciphertext (the envelope's JSON may be written many ways, but another
// IV or ciphertext does not open), and such a body is remembered for as
// long as the session lives: it carries no request ID of its own, so a
// captured one sent under another captured request's ID and MAC must be
// refused whenever that ID is still fresh. Routes without a body refuse
// one (api.cc), so none can be added to make a request look new.
// An honest client's requests differ in their URL, their body (encrypted
// under a fresh IV) or their millisecond, so it is never refused.
// A GET is remembered only when it moves the newest ID on by more than a
// step (below), so that a session busy reading writes little; the window
// for GETs so reaches up to a step further back. Every other request is
// remembered, and everything the window does not refuse as too old lies
// above what is forgotten, so no such request is ever served twice.
#pragma once

#include <cstdint>
#include <string_view>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

inline constexpr int64_t kReplayWindowMilliseconds = 5 * 60 * 1000;
inline constexpr int64_t kNewestStepMilliseconds = 10 * 1000;

// A 401 refusal for a replay of a request with a valid MAC, a 400 refusal
// for a body that should be sealed and is no envelope; otherwise remembers
// the request (with a later write) and succeeds.
Status RefuseReplay(ReadContext& ctx, const Request& request, std::string_view sessionID);

}  // namespace qz::qzd::api
