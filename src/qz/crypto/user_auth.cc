/*
 * Compares UserAuth records and carries them to and from JSON. Fields are compared as they stand,
 * with no decoding of the salt. A new field has to be added to Equal, WriteJSON and FromJSON
 * alike, or it would be ignored in comparisons or lost on the way.
 */
#include "qz/crypto/user_auth.h"

#include "qz/json/reader.h"

namespace qz::crypto {

bool UserAuth::Equal(const UserAuth& other) const {
  return Method == other.Method && AlgString == other.AlgString &&
         Iterations == other.Iterations && Salt == other.Salt;
}

bool Equal(const std::optional<UserAuth>& a, const std::optional<UserAuth>& b) {
  // Past this line both records are present, which the dereferences below rely on.
  if (!a || !b) return !a && !b;
  return a->Equal(*b);
}

void UserAuth::WriteJSON(json::Writer& w) const {
  w.BeginObject();
  w.Member("method", Method);
  w.Member("alg", AlgString);
  w.Member("iterations", Iterations);
  w.Member("salt", Salt);
  w.EndObject();
}

Result<UserAuth> UserAuth::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "UserAuth"));
  UserAuth auth;
  QZ_RETURN_IF_ERROR(r.Read("method", auth.Method));
  QZ_RETURN_IF_ERROR(r.Read("alg", auth.AlgString));
  QZ_RETURN_IF_ERROR(r.Read("iterations", auth.Iterations));
  QZ_RETURN_IF_ERROR(r.Read("salt", auth.Salt));
  return auth;
}

}  // namespace qz::crypto
