// The endpoints qzd serves. Each handler runs inside the request's
// transaction and returns the reply, or a refusal (see error_reply.h).
// `segments` are the request path's decoded segments.
#pragma once

#include <string>
#include <vector>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

using Segments = std::vector<std::string>;

// GET /api/v2/auth/{email}/{format}/{key ID}/{device}[/{user UUID}]
Result<Response> HandleLookup(Context& ctx, const Request& request, const Segments& segments);
// POST /api/v1/device
Result<Response> HandleRegisterDevice(Context& ctx, const Request& request, const Segments& segments);
// PUT /api/v1/device/{device}/reauthorize
Result<Response> HandleReauthorizeDevice(Context& ctx, const Request& request, const Segments& segments);
// POST /api/v1/auth
Result<Response> HandleSrpExchange(Context& ctx, const Request& request, const Segments& segments);
// POST /api/v2/auth/verify
Result<Response> HandleVerify(Context& ctx, const Request& request, const Segments& segments);
// POST /api/v1/auth/mfa
Result<Response> HandleTotp(Context& ctx, const Request& request, const Segments& segments);
// POST /api/v1/auth/duo
Result<Response> HandleDuoPush(Context& ctx, const Request& request, const Segments& segments);
// POST /api/v1/auth/duo/check
Result<Response> HandleDuoCheck(Context& ctx, const Request& request, const Segments& segments);
// PUT /api/v1/session/signout
Result<Response> HandleSignout(Context& ctx, const Request& request, const Segments& segments);
// GET /api/v1/account/keysets
Result<Response> HandleKeySets(Context& ctx, const Request& request, const Segments& segments);
// GET /check/1/0/CLI/en/{build}/{beta}
Result<Response> HandleUpdateCheck(Context& ctx, const Request& request, const Segments& segments);

}  // namespace qz::qzd::api
