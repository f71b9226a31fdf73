// qzd's reading of a request's target: percent-decoding, splitting the
// path into segments, matching each endpoint's pattern, and the request MAC
// header that signs it. The first byte chooses the MAC check or an
// endpoint.
//
// Paths: whatever a client puts in the named segments of an endpoint's
// path, escaped as it sends them, qzd decodes the same path to the same
// endpoint and the same segments. The input's lines are the raw path qzd
// decodes, then the segments the client fills in.
//
// The MAC: the input's lines are the header's value, the raw path, the raw
// query and the Host header. Whatever they hold, a request signed as the
// client signs it passes, and the same request with the input's own header
// value passes only if it is that value.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "qz/protocol/endpoints.h"
#include "qz/url/escape.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qzd/api/path.h"
#include "qzd/api/request_mac.h"

namespace {

using namespace qz::protocol;

constexpr const Endpoint* kEndpoints[] = {
    &kLookup, &kLookupForUser, &kDevice, &kReauthorize, &kAuth, &kVerify, &kMFA, &kDuo, &kCheckDuo,
    &kSignout, &kAccountInfo, &kAccountOverview, &kKeySets, &kGetVaults, &kPostVault, &kDeleteVault,
    &kOverviews, &kItem, &kUpdateVaultItems, &kTemplates, &kDownload, &kUpload, &kEvents, &kUser,
    &kUsers, &kSuspend, &kReactivate, &kPerson, &kGroup, &kCreateGroup, &kDeleteGroup,
    &kAddMemberToGroup, &kRemoveMemberFromGroup, &kAddUserVaultAccess, &kRemoveUserVaultAccess,
    &kUpdateCheck, &kJoinInvitation, &kJoin, &kChangePassword,
};

void macHeader(std::string_view input) {
  constexpr std::string_view kSessionID = "TSI3MG2G2ZA4NE3OSM2BLTF7EE";
  const std::string sessionKey(32, '\x5a');
  std::string_view headerValue = qz::fuzz::NextLine(input);

  qz::qzd::api::Request request;
  request.method = "GET";
  request.rawPath = std::string(qz::fuzz::NextLine(input));
  request.rawQuery = std::string(qz::fuzz::NextLine(input));
  request.headers.emplace("Host", std::string(qz::fuzz::NextLine(input)));
  request.headers.emplace(qz::protocol::kMACHeader, std::string(headerValue));
  auto checked = qz::qzd::api::CheckRequestMAC(request, kSessionID, sessionKey);
  if (auto parsed = qz::protocol::ParseMACHeader(headerValue)) QZ_FUZZ_CHECK(!parsed->RequestID.empty());

  auto path = qz::qzd::api::PercentDecode(request.rawPath);
  if (!path) {
    QZ_FUZZ_CHECK(!checked);
    return;
  }
  std::string requestID = "7";
  std::string mac = qz::protocol::RequestMAC(
      sessionKey, qz::protocol::MACMessage(kSessionID, request.method, request.Header("Host"), *path,
                                           request.rawQuery, requestID));
  std::string signedValue = qz::protocol::MACHeaderValue(requestID, mac);
  if (checked) QZ_FUZZ_CHECK(headerValue == signedValue);
  request.headers[std::string(qz::protocol::kMACHeader)] = signedValue;
  QZ_FUZZ_CHECK(qz::qzd::api::CheckRequestMAC(request, kSessionID, sessionKey).has_value());
}

void endpointPath(const Endpoint& endpoint, std::string_view input) {
  if (auto segments = qz::qzd::api::PathSegments(qz::fuzz::NextLine(input))) {
    QZ_FUZZ_CHECK(!segments->empty());
    if (auto named = MatchPath(endpoint, *segments))
      for (const NamedSegment& n : *named) QZ_FUZZ_CHECK(n.index < segments->size());
  }

  std::vector<std::string> values, escaped;
  while (!input.empty() && values.size() < 3) {
    values.emplace_back(qz::fuzz::NextLine(input));
    escaped.push_back(qz::url::PathEscape(values.back()));
  }
  std::vector<std::string_view> views(escaped.begin(), escaped.end());
  std::string target = Target(endpoint, views);
  auto segments = qz::qzd::api::PathSegments(target.substr(0, target.find('?')));
  QZ_FUZZ_CHECK(segments.has_value());
  auto named = MatchPath(endpoint, *segments);
  QZ_FUZZ_CHECK(named.has_value());
  for (size_t i = 0; i < named->size() && i < values.size(); ++i)
    QZ_FUZZ_CHECK((*segments)[(*named)[i].index] == values[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [choice, input] = qz::fuzz::Select(qz::fuzz::AsText(data, size), std::size(kEndpoints) + 1);
  if (choice == std::size(kEndpoints)) macHeader(input);
  else endpointPath(*kEndpoints[choice], input);
  return 0;
}
