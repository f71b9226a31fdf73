// Requests to the account server with the headers it expects: the session
// ID and the client's identity on every request, and the request MAC on
// session requests.
#pragma once

#include <optional>
#include <string_view>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/transport/http_message.h"
#include "qz/transport/http_method.h"

namespace qz::client::api {

// A request as the HTTP client sends it: method name, URL text, headers in
// order and an optional body.
using Request = transport::HttpRequest;
using transport::HttpMethod;

// A request with the session ID header (present even when the ID is empty,
// as on the auth lookup), the user agent and the client descriptor. Fails
// only for a method outside the enumeration or a URL that does not parse.
Result<Request> InitRequestWithoutMAC(HttpMethod method, std::string_view url,
                                      std::string_view sessionID, std::optional<Bytes> body);

// A session request: InitRequestWithoutMAC with the session's UUID, then a
// request ID taken once from the session and the MAC header
// "v1|<request ID>|<MAC>".
Result<Request> InitRequest(const session::QzSession& session, HttpMethod method,
                            std::string_view url, std::optional<Bytes> body);

}  // namespace qz::client::api
