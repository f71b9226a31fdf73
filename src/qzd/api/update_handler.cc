// The update check that qz asks: whether a newer client than 0.3 exists.

#include "qz/json/writer.h"
#include "qzd/api/handlers.h"
#include "qzd/api/version.h"

namespace qz::qzd::api {

// The client version this server compares against.
constexpr char kClientVersion[] = "0.3";

Result<Response> HandleUpdateCheck(Context& ctx, const Request&, const Segments&) {
  const Settings& s = ctx.settings;
  bool available = !s.updateVersion.empty() && CompareVersions(s.updateVersion, kClientVersion) > 0;
  json::Writer w;
  w.BeginObject()
      .Member("available", available ? "1" : "0")
      .Member("version", s.updateVersion.empty() ? kClientVersion : s.updateVersion)
      .Member("relnotes", available ? "qz " + s.updateVersion + " is available." : std::string());
  w.Key("sources").BeginArray();
  if (available) w.BeginObject().Member("name", "qzd").Member("url", s.updateUrl).EndObject();
  w.EndArray().EndObject();
  return Response{200, w.Take()};
}

}  // namespace qz::qzd::api
