/*
 * Asks the update service about newer builds and words the outcome for the user. CheckURL joins a
 * base, from the environment or the build settings, to the endpoint's target; CheckForUpdate sends
 * one request there over the caller's transport, with headers that describe this client, and
 * decodes the body. FormatUpdateResponse does no I/O and takes null when there is no answer to
 * report.
 */
#include "qz/client/update.h"

#include <cstdlib>

#include "qz/build_settings.h"
#include "qz/client/identity.h"
#include "qz/json/reader.h"
#include "qz/log/line_logger.h"
#include "qz/protocol/endpoints.h"
#include "qz/protocol/headers.h"

namespace qz::client {
namespace {

// Tests and self-hosted installations point the check at their own server.
std::string checkBase() {
  const char* custom = std::getenv("QZ_UPDATE_URL");
  // A variable that is set but empty counts as unset.
  if (!custom || !*custom) return std::string("https://") + build::kUpdateHost;
  std::string base = custom;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

}  // namespace

std::string BetaValue(bool beta) { return beta ? "Y" : "N"; }

std::string CheckURL(std::string_view beta) {
  return checkBase() + protocol::Target(protocol::kUpdateCheck, {kBuildNumber, beta});
}

Result<protocol::UpdateResponse> CheckForUpdate(transport::Transport& transport, std::string_view beta) {
  const QzClient client;
  QZ_ASSIGN_OR_RETURN(transport::HTTPRequest request,
                      transport::NewHTTPRequest(std::string(protocol::kUpdateCheck.method), CheckURL(beta)));
  request.headers = {{protocol::kUserAgentHeader, client.UserAgent()}, {protocol::kClientHeader, client.Descriptor()}};
  QZ_ASSIGN_OR_RETURN(transport::HTTPResponse response, transport.Do(request));
  return json::Decode<protocol::UpdateResponse>(response.body);
}

std::string FormatUpdateResponse(const protocol::UpdateResponse* response) {
  std::string running = kRunningVersion;
  if (!response) return "You are running version " + running;
  // Anything but exactly "1", an empty text included, reads as up to date.
  if (response->Available != "1")
    return "You are running the latest version (" + running +
           "). Thank you for staying up-to-date!";
  // The version and the address are the service's text, for a terminal.
  std::string s =
      "Version " + log::EscapeControls(response->Version) + " is available! (You are running version " + running + ")";
  // Sources may be absent or empty, and front() on an empty list is undefined, so both are tested;
  // of several sources the first is shown.
  if (response->Sources && !response->Sources->empty())
    return s + " Please download our latest version here: " + log::EscapeControls(response->Sources->front().URL);
  return s + " Please download our latest version.";
}

}  // namespace qz::client
