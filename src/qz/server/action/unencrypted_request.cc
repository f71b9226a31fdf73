/*
 * Sends the request and drops the body, keeping only whether sending failed.
 */
#include "qz/server/action/unencrypted_request.h"

namespace qz::server::action {

Status UnencryptedRequest(const log::QZLogger&, const transport::Request& request) {
  QZ_RETURN_IF_ERROR(SendRequest(request));
  return {};
}

}  // namespace qz::server::action
