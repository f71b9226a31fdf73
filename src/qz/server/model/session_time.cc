/*
 * Reads an optional time member, setting the output to the zero time when it is missing.
 */
#include "qz/server/model/session_time.h"

#include <string>

namespace qz::server::model {

Status ReadTimeMember(const json::ObjectReader& r, std::string_view record, std::string_view key,
                      json::Time& out) {
  if (const nlohmann::json* v = r.Find(key); !v || v->is_null()) {
    out = json::Time();
    return {};
  }
  std::string text;
  QZ_RETURN_IF_ERROR(r.Read(key, text));
  auto time = json::Time::ParseRFC3339(text);
  if (!time) {
    // The prefix names the failing member, as in "SessionFile.timeCreated: ...". The output is
    // left untouched on this path.
    return Fail(std::string(record) + "." + std::string(key) + ": " + time.error().Message());
  }
  out = *time;
  return {};
}

}  // namespace qz::server::model
