// The endpoints qzd serves (their paths are the protocol's, endpoints.h).
// Each handler runs inside the request's transaction and returns the reply,
// or a refusal (see error_reply.h). Those that take a ReadContext only read
// (see context.h). `segments` are the request path's decoded segments.
#pragma once

#include <string>
#include <vector>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

using Segments = std::vector<std::string>;

// protocol::kLookup and kLookupForUser: e-mail, secret-key format, key ID,
// device (and user UUID) are segments 3 to 6 (7).
Result<Response> HandleLookup(Context& ctx, const Request& request, const Segments& segments);
// protocol::kDevice
Result<Response> HandleRegisterDevice(Context& ctx, const Request& request, const Segments& segments);
// protocol::kReauthorize: the device is segment 3.
Result<Response> HandleReauthorizeDevice(Context& ctx, const Request& request, const Segments& segments);
// protocol::kAuth
Result<Response> HandleSrpExchange(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kVerify
Result<Response> HandleVerify(Context& ctx, const Request& request, const Segments& segments);
// protocol::kMFA
Result<Response> HandleTotp(Context& ctx, const Request& request, const Segments& segments);
// protocol::kDuo
Result<Response> HandleDuoPush(Context& ctx, const Request& request, const Segments& segments);
// protocol::kCheckDuo
Result<Response> HandleDuoCheck(Context& ctx, const Request& request, const Segments& segments);
// protocol::kSignout
Result<Response> HandleSignout(Context& ctx, const Request& request, const Segments& segments);
// protocol::kKeySets
Result<Response> HandleKeySets(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kAccountInfo
Result<Response> HandleAccountInfo(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kAccountOverview
Result<Response> HandleAccountOverview(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kUser: the user is the last segment.
Result<Response> HandleUser(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kGroup: the group is the last segment.
Result<Response> HandleGroup(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kEvents: the event ID and the direction are the last two
// segments.
Result<Response> HandleEvents(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kUsers
Result<Response> HandleUsers(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kSuspend, kReactivate and kPerson: the user is the last segment.
Result<Response> HandleSuspend(Context& ctx, const Request& request, const Segments& segments);
Result<Response> HandleReactivate(Context& ctx, const Request& request, const Segments& segments);
Result<Response> HandleDeletePerson(Context& ctx, const Request& request, const Segments& segments);
// protocol::kCreateGroup
Result<Response> HandleCreateGroup(Context& ctx, const Request& request, const Segments& segments);
// protocol::kDeleteGroup: the group is the last segment.
Result<Response> HandleDeleteGroup(Context& ctx, const Request& request, const Segments& segments);
// protocol::kAddMemberToGroup: the group is segment 3.
Result<Response> HandleAddMemberToGroup(Context& ctx, const Request& request, const Segments& segments);
// protocol::kRemoveMemberFromGroup: the group is segment 3, the user
// segment 5.
Result<Response> HandleRemoveMemberFromGroup(Context& ctx, const Request& request, const Segments& segments);
// protocol::kUpload: the body (or the file it was spooled to) is the
// client-encrypted file.
Result<Response> HandleUpload(Context& ctx, const Request& request, const Segments& segments);
// The checks of an upload that its head (the request without its body)
// allows, before any of its `bodyBytes` is kept: a signed-in session, a
// valid MAC and request ID, and room for the file. Refuses as HandleUpload
// would; remembers nothing.
Status VetUploadHead(ReadContext& ctx, const Request& head, uint64_t bodyBytes);
// protocol::kDownload: the vault is segment 3, the item segment 4, the
// file segment 5. The reply's body is the file.
Result<Response> HandleDownload(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kGetVaults
Result<Response> HandleGetVaults(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kPostVault
Result<Response> HandlePostVault(Context& ctx, const Request& request, const Segments& segments);
// protocol::kDeleteVault: the vault is segment 3.
Result<Response> HandleDeleteVault(Context& ctx, const Request& request, const Segments& segments);
// protocol::kAddUserVaultAccess: the vault is segment 3.
Result<Response> HandleAddUserVaultAccess(Context& ctx, const Request& request, const Segments& segments);
// protocol::kRemoveUserVaultAccess: the vault is segment 3, the user
// segment 5.
Result<Response> HandleRemoveUserVaultAccess(Context& ctx, const Request& request, const Segments& segments);
// protocol::kOverviews: the vault is segment 3.
Result<Response> HandleOverviews(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kItem: the vault is segment 3, the item segment 5.
Result<Response> HandleItem(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kUpdateVaultItems: the vault is segment 3, the content version
// the client holds segment 4.
Result<Response> HandleUpdateVaultItems(Context& ctx, const Request& request, const Segments& segments);
// protocol::kTemplates: the template version is segment 3 (not consulted).
Result<Response> HandleTemplates(ReadContext& ctx, const Request& request, const Segments& segments);
// protocol::kUpdateCheck
Result<Response> HandleUpdateCheck(ReadContext& ctx, const Request& request, const Segments& segments);

}  // namespace qz::qzd::api
