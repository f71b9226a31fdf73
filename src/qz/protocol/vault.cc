/*
 * Keeps a JSON value as text and splices that text into later output.
 */
#include "qz/protocol/vault.h"

#include "qz/json/writer.h"

namespace qz::protocol {

Result<CarriedObject> CarriedObject::FromJSON(const nlohmann::json& j) {
  // Invalid UTF-8 becomes U+FFFD instead of making dump throw.
  return CarriedObject{j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

void CarriedObject::WriteJSON(json::Writer& w) const {
  if (Text.empty()) w.Null();
  else w.Raw(Text);
}

}  // namespace qz::protocol
