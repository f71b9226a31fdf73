// The update check that qz asks: whether a newer client than 0.3 exists.
#include "qz/json/writer.h"
#include "qz/protocol/update_response.h"
#include "qzd/api/handlers.h"
#include "qzd/api/version.h"

namespace qz::qzd::api {

// The client version this server compares against.
constexpr char kClientVersion[] = "0.3";

Result<Response> HandleUpdateCheck(ReadContext& ctx, const Request&, const RequestPath&) {
  const Settings& s = ctx.settings;
  bool available = !s.updateVersion.empty() && CompareVersions(s.updateVersion, kClientVersion) > 0;
  protocol::UpdateResponse reply;
  reply.Available = available ? "1" : "0";
  reply.Version = s.updateVersion.empty() ? kClientVersion : s.updateVersion;
  reply.Relnotes = available ? "qz " + s.updateVersion + " is available." : std::string();
  reply.Sources.emplace();
  if (available) reply.Sources->push_back(protocol::UpdateSource{"qzd", s.updateUrl});
  return Response{200, json::Encode(reply)};
}

}  // namespace qz::qzd::api
