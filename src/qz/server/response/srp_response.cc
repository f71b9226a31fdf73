/*
 * Reads the SRP reply from JSON and returns the first read error instead of a partly filled
 * struct.
 */
#include "qz/server/response/srp_response.h"

#include "qz/json/reader.h"

namespace qz::server::response {

Result<SRPResponse> SRPResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "SRPResponse"));
  SRPResponse out;
  QZ_RETURN_IF_ERROR(r.Read("sessionID", out.SessionID));
  QZ_RETURN_IF_ERROR(r.Read("userB", out.UserB));
  return out;
}

}  // namespace qz::server::response
