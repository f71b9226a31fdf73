/*
 * Performs the update check through the default HTTP client and words its outcome. Check takes its
 * address from CheckURL, which puts the endpoint's target after a base that the environment can
 * override, then sends one request and decodes the body. FormatUpdateResponse works on the decoded
 * answer alone, or on null when the caller has none.
 */
#include "qz/client/update/check.h"

#include <cstdlib>

#include "qz/build_settings.h"
#include "qz/client/qz_client.h"
#include "qz/json/reader.h"
#include "qz/protocol/endpoints.h"
#include "qz/protocol/headers.h"
#include "qz/transport/http_client.h"

namespace qz::client::update {
namespace {

// Tests and self-hosted installations point the check at their own server.
std::string checkBase() {
  const char* custom = std::getenv("QZ_UPDATE_URL");
  // An empty variable is treated like a missing one, so the built-in host is used.
  if (!custom || !*custom) return std::string("https://") + build::kUpdateHost;
  // Stripping the slashes keeps the join with the target, which begins with one, from doubling
  // them.
  std::string base = custom;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

}  // namespace

std::string BetaValue(bool beta) { return beta ? "Y" : "N"; }

std::string CheckURL(std::string_view beta) {
  return checkBase() + protocol::Target(protocol::kUpdateCheck, {client::kBuildNumber, beta});
}

Result<protocol::UpdateResponse> Check(std::string_view beta) {
  // The variable shares its name with the namespace, but lookup of a name before "::" ignores
  // variables, so client::New() still finds the function.
  const client::QzClient& client = client::New();
  transport::HttpRequest request;
  request.method = std::string(protocol::kUpdateCheck.method);
  request.url = CheckURL(beta);
  request.headers = {{std::string(protocol::kUserAgentHeader), client.UserAgent()},
                     {std::string(protocol::kClientHeader), client.Descriptor()}};
  // An error from the exchange returns here, before the decoder sees a body.
  QZ_ASSIGN_OR_RETURN(transport::HttpResponse response, transport::DefaultHttpClient().Do(request));
  return json::Decode<protocol::UpdateResponse>(response.body);
}

std::string FormatUpdateResponse(const protocol::UpdateResponse* response) {
  std::string running = kRunningVersion;
  if (!response) return "You are running version " + running;
  // The answer is compared as text: "0" and an empty value both give the up-to-date sentence.
  if (response->Available != "1")
    return "You are running the latest version (" + running +
           "). Thank you for staying up-to-date!";
  std::string s = "Version " + response->Version + " is available! (You are running version " +
                  running + ")";
  // The list is tested for presence and then for content before front() is called; without a
  // source the sentence ends with no address.
  if (response->Sources && !response->Sources->empty())
    return s + " Please download our latest version here: " + response->Sources->front().URL;
  return s + " Please download our latest version.";
}

}  // namespace qz::client::update
