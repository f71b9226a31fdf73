/*
 * Sets up the client side of an SRP sign-in and passes the later steps to the engine. The factory
 * derives x and starts the engine with it; then HexA gives the value to send, SetB takes the
 * server's answer, and SessionRawKey yields the shared key. x_ is kept beside the engine so that
 * ComputedX can hand it back.
 */
#include "qz/crypto/srp_client.h"

#include "qz/crypto/derivation.h"
#include "qz/json/reader.h"
#include "qz/unicode/space.h"

namespace qz::crypto {

void SRPComputedX::WriteJSON(json::Writer& w) const {
  w.BeginObject();
  w.Member("userAuth", Auth);
  w.Member("hexX", HexX.View());
  w.EndObject();
}

Result<SRPComputedX> SRPComputedX::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "SRPComputedX"));
  SRPComputedX computed;
  QZ_RETURN_IF_ERROR(r.Read("userAuth", computed.Auth));
  std::string hexX;
  QZ_RETURN_IF_ERROR(r.Read("hexX", hexX));
  computed.HexX = std::move(hexX);
  return computed;
}

Result<SRP> NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(std::string_view email,
                                                              std::string_view password,
                                                              AccountKeyPtr accountKey,
                                                              const UserAuth& auth,
                                                              std::string_view sessionID) {
  // Comes first because accountKey is dereferenced for computeX.
  if (!accountKey) return Fail("no account key");
  SRP s;
  // x is computed from the trimmed text, so stray spaces around the email do not change it.
  s.Email = unicode::TrimSpace(email);
  QZ_ASSIGN_OR_RETURN(const srp::Group* group, srpGroupForUserAuth(auth));
  QZ_ASSIGN_OR_RETURN(s.x_, computeX(s.Email, password, *accountKey, auth));
  big::Int k = big::BigIntFromBytes(sessionID);
  s.engine_ = srp::NewSRPClient(group, s.x_, k);
  // Moved only after computeX has read the account key.
  s.AccountKey = std::move(accountKey);
  s.Auth = auth;
  return s;
}

std::string SRP::HexA() { return engine_.EphemeralPublic().Hex(); }

Status SRP::SetB(std::string_view hexB) {
  return engine_.SetOthersPublic(big::BigIntFromString(hexB));
}

Result<SecretBytes> SRP::SessionRawKey() { return engine_.Key(); }

SRPComputedX SRP::ComputedX() const { return SRPComputedX{Auth, x_.Hex()}; }

}  // namespace qz::crypto
