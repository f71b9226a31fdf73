/*
 * Runs SendRequest for its status alone, dropping the body and ignoring the logger.
 */
#include "qz/client/api/unencrypted_request.h"

namespace qz::client::api {

Status UnencryptedRequest(const log::QZLogger&, const api::Request& request) {
  QZ_RETURN_IF_ERROR(SendRequest(request));
  return {};
}

}  // namespace qz::client::api
