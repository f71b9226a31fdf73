// The account server's endpoints, each written once: its method and path
// (and the names of its query parameters). The client's context fills them
// in to build its URLs (client/api.h); qzd routes requests by them.
// In a path, "{name}" stands for one segment that the caller fills in; qzd's
// handlers ask for it by that name.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::protocol {

struct Endpoint {
  std::string_view method;
  std::string_view path;
  std::array<std::string_view, 3> query = {};  // parameter names, in order
};

// Sign-in, before a session exists: lookup (with the user UUID once known),
// device registration and re-authorisation, SRP exchange, verification and
// the one-time password.
inline constexpr Endpoint kLookup{"GET", "/api/v2/auth/{email}/{keyFormat}/{keyID}/{device}"};
inline constexpr Endpoint kLookupForUser{"GET", "/api/v2/auth/{email}/{keyFormat}/{keyID}/{device}/{user}"};
inline constexpr Endpoint kDevice{"POST", "/api/v1/device"};
inline constexpr Endpoint kReauthorize{"PUT", "/api/v1/device/{device}/reauthorize"};
inline constexpr Endpoint kAuth{"POST", "/api/v1/auth"};
inline constexpr Endpoint kVerify{"POST", "/api/v2/auth/verify"};
inline constexpr Endpoint kMFA{"POST", "/api/v1/auth/mfa"};
// Joining with an invitation's token, before the person has any session:
// what the invitation is for, then the records that make the person.
inline constexpr Endpoint kJoinInvitation{"POST", "/api/v1/join/invitation"};
inline constexpr Endpoint kJoin{"POST", "/api/v1/join"};
// Session requests, signed with the request MAC.
inline constexpr Endpoint kDuo{"POST", "/api/v1/auth/duo"};
inline constexpr Endpoint kCheckDuo{"POST", "/api/v1/auth/duo/check"};
inline constexpr Endpoint kSignout{"PUT", "/api/v1/session/signout"};
inline constexpr Endpoint kAccountInfo{"GET", "/api/v1/account", {"attrs"}};
inline constexpr Endpoint kAccountOverview{"GET", "/api/v1/overview"};
inline constexpr Endpoint kKeySets{"GET", "/api/v1/account/keysets"};
inline constexpr Endpoint kGetVaults{"GET", "/api/v1/vaults"};
inline constexpr Endpoint kPostVault{"POST", "/api/v1/vault"};
inline constexpr Endpoint kDeleteVault{"DELETE", "/api/v1/vault/{vault}"};
inline constexpr Endpoint kOverviews{"GET", "/api/v1/vault/{vault}/items/overviews"};
inline constexpr Endpoint kItem{"GET", "/api/v1/vault/{vault}/item/{item}"};
inline constexpr Endpoint kUpdateVaultItems{"PATCH", "/api/v2/vault/{vault}/{contentVersion}/items"};
inline constexpr Endpoint kTemplates{"GET", "/api/v1/templates/{templateVersion}"};
inline constexpr Endpoint kDownload{"GET", "/api/v2/file/{vault}/{item}/{document}"};
inline constexpr Endpoint kUpload{"POST", "/api/v2/file"};
inline constexpr Endpoint kEvents{"GET", "/api/v1/auditevents/{event}/{direction}"};
inline constexpr Endpoint kUser{"GET", "/api/v1/user/{user}", {"attrs"}};
inline constexpr Endpoint kChangePassword{"PUT", "/api/v1/user/password"};
inline constexpr Endpoint kUsers{"GET", "/api/v1/users", {"state", "type", "email"}};
inline constexpr Endpoint kSuspend{"PUT", "/api/v1/people/suspend/{user}"};
inline constexpr Endpoint kReactivate{"PUT", "/api/v1/people/reactivate/{user}"};
inline constexpr Endpoint kPerson{"DELETE", "/api/v1/people/{user}"};
inline constexpr Endpoint kGroup{"GET", "/api/v1/group/{group}", {"attrs"}};
inline constexpr Endpoint kCreateGroup{"POST", "/api/v1/group"};
inline constexpr Endpoint kDeleteGroup{"DELETE", "/api/v1/group/{group}"};
inline constexpr Endpoint kAddMemberToGroup{"PATCH", "/api/v1/group/{group}/membership"};
inline constexpr Endpoint kRemoveMemberFromGroup{"DELETE", "/api/v1/group/{group}/person/{user}"};
inline constexpr Endpoint kAddUserVaultAccess{"PATCH", "/api/v1/vault/{vault}/vaultaccess"};
inline constexpr Endpoint kRemoveUserVaultAccess{"DELETE", "/api/v1/vault/{vault}/person/{user}"};

// The update check (qzd serves it too).
inline constexpr Endpoint kUpdateCheck{"GET", "/check/1/0/CLI/en/{build}/{beta}"};

// The path with its "{name}"s filled in order with the segments, which are
// inserted as given; a missing one leaves its segment empty. With query
// values, "?" and "name=value" pairs joined by "&" follow, values as given.
std::string Target(const Endpoint& endpoint, std::span<const std::string_view> segments,
                   std::initializer_list<std::string_view> queryValues = {});
inline std::string Target(const Endpoint& endpoint, std::initializer_list<std::string_view> segments,
                          std::initializer_list<std::string_view> queryValues = {}) {
  return Target(endpoint, std::span<const std::string_view>(segments.begin(), segments.size()), queryValues);
}

// A segment of a request's path that the endpoint's pattern names.
struct NamedSegment {
  std::string_view name;  // "vault" for "{vault}"
  size_t index;           // its place among the path's segments
};

// Whether decoded path segments (the path split at "/" after its leading
// "/") are this endpoint's path: each "{name}" matches any one segment,
// every other segment must be equal. On a match, the named segments in the
// pattern's order.
std::optional<std::vector<NamedSegment>> MatchPath(const Endpoint& endpoint, std::span<const std::string> segments);

}  // namespace qz::protocol
