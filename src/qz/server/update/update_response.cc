/*
 * Converts the update answer to JSON and back, using the same member names in both directions so
 * that a written answer can be read again. Reading stops at the first field that fails and returns
 * its error.
 */
#include "qz/server/update/update_response.h"

#include "qz/json/reader.h"

namespace qz::server::update {

void UpdateSource::WriteJson(json::Writer& w) const {
  w.BeginObject();
  w.Member("name", Name);
  w.Member("url", URL);
  w.EndObject();
}

Result<UpdateSource> UpdateSource::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "UpdateSource"));
  UpdateSource s;
  QZ_RETURN_IF_ERROR(r.Read("name", s.Name));
  QZ_RETURN_IF_ERROR(r.Read("url", s.URL));
  return s;
}

void UpdateResponse::WriteJson(json::Writer& w) const {
  w.BeginObject();
  // Available is text in both directions, not a JSON boolean.
  w.Member("available", Available);
  w.Member("version", Version);
  w.Member("relnotes", Relnotes);
  // An empty optional and an empty list stay distinct, as only the first is written as null.
  w.Member("sources", Sources);
  w.EndObject();
}

Result<UpdateResponse> UpdateResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "UpdateResponse"));
  UpdateResponse u;
  QZ_RETURN_IF_ERROR(r.Read("available", u.Available));
  QZ_RETURN_IF_ERROR(r.Read("version", u.Version));
  QZ_RETURN_IF_ERROR(r.Read("relnotes", u.Relnotes));
  QZ_RETURN_IF_ERROR(r.Read("sources", u.Sources));
  return u;
}

}  // namespace qz::server::update
