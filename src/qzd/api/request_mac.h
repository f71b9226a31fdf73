// The request MAC that every session request carries, recomputed over the
// request as the server received it (the protocol's request_mac.h says what
// it signs).
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

// Checks the request's MAC header against the session key: the header must
// be "v1|<request ID>|<MAC>" and the MAC must match the request's method,
// Host header, path and query. Any mismatch is an error.
Status CheckRequestMAC(const Request& request, std::string_view sessionID, std::string_view sessionKey);

}  // namespace qz::qzd::api
