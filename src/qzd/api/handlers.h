// The endpoints qzd serves (their paths are the protocol's, endpoints.h).
// Each handler runs inside the request's transaction and returns the reply,
// or a refusal (see error_reply.h). Those that take a ReadContext only read
// (see context.h). `path` holds the segments that the route's pattern
// names, decoded.
#pragma once

#include <string>
#include <vector>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/path.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

// protocol::kLookup and kLookupForUser
Result<Response> HandleLookup(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kDevice
Result<Response> HandleRegisterDevice(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kReauthorize
Result<Response> HandleReauthorizeDevice(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kAuth
Result<Response> HandleSRPExchange(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kVerify
Result<Response> HandleVerify(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kMFA
Result<Response> HandleTOTP(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kDuo
Result<Response> HandleDuoPush(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kCheckDuo
Result<Response> HandleDuoCheck(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kJoinInvitation: what an invitation is for. Unknown tokens
// count as failed sign-ins of their sender's address.
Result<Response> HandleJoinInvitation(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kJoin: the person's records, stored with the invitation used.
Result<Response> HandleJoin(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kChangePassword: only in a session signed in within the last
// ten minutes; ends the user's other sessions.
Result<Response> HandleChangePassword(Context& ctx, const Request& request, const RequestPath& path);
// The SHA-256 of an invitation's token in lower-case hex: what the store
// keeps instead of the token.
std::string InvitationTokenHash(std::string_view token);
// protocol::kSignout
Result<Response> HandleSignout(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kKeySets
Result<Response> HandleKeySets(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kAccountInfo
Result<Response> HandleAccountInfo(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kAccountOverview
Result<Response> HandleAccountOverview(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kUser
Result<Response> HandleUser(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kGroup
Result<Response> HandleGroup(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kEvents
Result<Response> HandleEvents(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kUsers
Result<Response> HandleUsers(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kSuspend, kReactivate and kPerson
Result<Response> HandleSuspend(Context& ctx, const Request& request, const RequestPath& path);
Result<Response> HandleReactivate(Context& ctx, const Request& request, const RequestPath& path);
Result<Response> HandleDeletePerson(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kCreateGroup
Result<Response> HandleCreateGroup(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kDeleteGroup
Result<Response> HandleDeleteGroup(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kAddMemberToGroup
Result<Response> HandleAddMemberToGroup(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kRemoveMemberFromGroup
Result<Response> HandleRemoveMemberFromGroup(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kUpload: the body (or the file it was spooled to) is the
// client-encrypted file.
Result<Response> HandleUpload(Context& ctx, const Request& request, const RequestPath& path);
// The checks of an upload that its head (the request without its body)
// allows, before any of its `bodyBytes` is kept: a signed-in session, a
// valid MAC and request ID, and room for the file. Refuses as HandleUpload
// would; remembers nothing.
Status VetUploadHead(ReadContext& ctx, const Request& head, uint64_t bodyBytes);
// protocol::kDownload: the reply's body is the file.
Result<Response> HandleDownload(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kGetVaults
Result<Response> HandleGetVaults(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kPostVault
Result<Response> HandlePostVault(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kDeleteVault
Result<Response> HandleDeleteVault(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kAddUserVaultAccess
Result<Response> HandleAddUserVaultAccess(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kRemoveUserVaultAccess
Result<Response> HandleRemoveUserVaultAccess(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kOverviews
Result<Response> HandleOverviews(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kItem
Result<Response> HandleItem(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kUpdateVaultItems
Result<Response> HandleUpdateVaultItems(Context& ctx, const Request& request, const RequestPath& path);
// protocol::kTemplates: the template version is not consulted.
Result<Response> HandleTemplates(ReadContext& ctx, const Request& request, const RequestPath& path);
// protocol::kUpdateCheck
Result<Response> HandleUpdateCheck(ReadContext& ctx, const Request& request, const RequestPath& path);

}  // namespace qz::qzd::api
