/*
 * Sends requests through the process-wide HTTP client and lets IsQzError decide from status and
 * body whether a reply is a failure.
 */
#include "qz/client/api/reply.h"

#include "qz/client/api/qz_error.h"
#include "qz/transport/http_client.h"

namespace qz::client::api {

Result<Bytes> SendRequest(const api::Request& request) {
  QZ_ASSIGN_OR_RETURN(transport::HttpResponse response, transport::DefaultHttpClient().Do(request));
  if (auto error = api::IsQzError(response.status, response.body)) return Fail(std::move(*error));
  return std::move(response.body);
}

Status SendRequestToSink(const api::Request& request, const transport::BodySink& sink) {
  QZ_ASSIGN_OR_RETURN(transport::HttpResponse response, transport::DefaultHttpClient().Do(request, sink));
  // After a 200 the body has already gone to the sink, so only other statuses are checked for an
  // error body.
  if (response.status != 200) {
    if (auto error = api::IsQzError(response.status, response.body)) return Fail(std::move(*error));
  }
  return {};
}

}  // namespace qz::client::api
