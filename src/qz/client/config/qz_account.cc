/*
 * Converts an account to and from a JSON object. Both directions spell out the member names
 * separately, so a renamed member must change in both or a written value is not read back.
 */
#include "qz/client/config/qz_account.h"

#include "qz/json/reader.h"

namespace qz::client::config {

void QzAccount::WriteJson(json::Writer& w) const {
  w.BeginObject();
  w.Member("shorthand", Shorthand);
  w.Member("url", URL);
  w.Member("email", Email);
  w.Member("accountKey", AccountKey);
  w.Member("userUUID", UserUUID);
  w.EndObject();
}

Result<QzAccount> QzAccount::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "QzAccount"));
  QzAccount a;
  // The first failing read returns its error, so a half-filled account never reaches the caller.
  QZ_RETURN_IF_ERROR(r.Read("shorthand", a.Shorthand));
  QZ_RETURN_IF_ERROR(r.Read("url", a.URL));
  QZ_RETURN_IF_ERROR(r.Read("email", a.Email));
  QZ_RETURN_IF_ERROR(r.Read("accountKey", a.AccountKey));
  QZ_RETURN_IF_ERROR(r.Read("userUUID", a.UserUUID));
  return a;
}

}  // namespace qz::client::config
