/*
 * Sends a request through the default HTTP client; even a status 200 reply has its body checked
 * for a server error before it is returned.
 */
#include "qz/server/action/reply.h"

#include "qz/server/errors/qz_error.h"
#include "qz/transport/http_client.h"

namespace qz::server::action {

Result<Bytes> SendRequest(const transport::Request& request) {
  QZ_ASSIGN_OR_RETURN(transport::HttpResponse response, transport::DefaultHttpClient().Do(request));
  if (auto error = errors::IsQzError(response.status, response.body)) return Fail(std::move(*error));
  return std::move(response.body);
}

}  // namespace qz::server::action
