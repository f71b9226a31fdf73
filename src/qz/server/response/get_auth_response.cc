/*
 * Reads the lookup reply from JSON and derives from it the two hashes of the verification step.
 * The server hash is built on top of the client hash, so both depend on the same session ID and
 * account key ID. Neither is stored; each call computes them afresh.
 */
#include "qz/server/response/get_auth_response.h"

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"
#include "qz/json/reader.h"

namespace qz::server::response {
namespace {

// The digest of two digests placed one after the other, in base64url.
std::string hashOfHashes(std::string_view first, std::string_view second) {
  // Hashing each part first gives two digests of 32 bytes, so the boundary between the inputs
  // counts: "ab" with "c" differs from "a" with "bc".
  return base64::RawURLEncode(crypto::sha::Sha256(crypto::sha::Sha256(first) + crypto::sha::Sha256(second)));
}

}  // namespace

Result<GetAuthResponse> GetAuthResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "GetAuthResponse"));
  GetAuthResponse out;
  QZ_RETURN_IF_ERROR(r.Read("status", out.StatusString));
  QZ_RETURN_IF_ERROR(r.Read("sessionID", out.SessionID));
  QZ_RETURN_IF_ERROR(r.Read("accountKeyFormat", out.AccountKeyFormat));
  QZ_RETURN_IF_ERROR(r.Read("accountKeyUuid", out.AccountKeyUUID));
  QZ_RETURN_IF_ERROR(r.Read("userAuth", out.UserAuth));
  QZ_RETURN_IF_ERROR(r.Read("newEmail", out.NewEmail));
  QZ_RETURN_IF_ERROR(r.Read("newDomain", out.NewDomain));
  QZ_RETURN_IF_ERROR(r.Read("newHost", out.NewHost));
  return out;
}

std::string GetAuthResponse::ClientVerifyHash() const { return hashOfHashes(AccountKeyUUID, SessionID); }

// The second input is the base64url text of the client hash, not its raw digest.
std::string GetAuthResponse::ServerVerifyHash() const { return hashOfHashes(SessionID, ClientVerifyHash()); }

}  // namespace qz::server::response
