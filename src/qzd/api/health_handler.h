// GET /healthz, for load balancers and monitors: 200 when the database
// answers a query, 503 (with the usual error reply) when it does not.
// Anyone may ask; the reply says nothing but that.
#pragma once

#include "qz/protocol/endpoints.h"
#include "qzd/api/handlers.h"

namespace qz::qzd::api {

inline constexpr protocol::Endpoint kHealth{"GET", "/healthz"};

Result<Response> HandleHealth(ReadContext& ctx, const Request& request, const RequestPath& path);

}  // namespace qz::qzd::api
