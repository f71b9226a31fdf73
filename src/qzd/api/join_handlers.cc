// Joining with an invitation, before the person has any session: what the
// invitation is for, then the records their browser made. And the change
// of the master password by a user who has just proved the old one.
#include <string>

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"
#include "qz/json/writer.h"
#include "qz/protocol/join.h"
#include "qzd/api/body.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/signin_failures.h"
#include "qzd/people/joining.h"

namespace qz::qzd::api {
namespace {

// Tokens that name no invitation count as failures of this owner (no user
// has it) from the sender's address, so that guessing makes the address
// wait as failed sign-ins do. A token has 256 random bits: the waits only
// keep a flood of guesses from costing the store.
constexpr char kJoinOwner[] = "join";
constexpr size_t kTokenLength = 43;  // 32 bytes, base64url without padding

bool wellFormedToken(std::string_view token) {
  if (token.size() != kTokenLength) return false;
  auto bytes = base64::RawURLDecode(token);
  return bytes && bytes->size() == 32;
}

// The invitation the request's token names, when it can still be used.
Result<store::InvitationRecord> openInvitation(Context& ctx, const Request& request, std::string_view token) {
  SigninSource source{kJoinOwner, "", request.remoteAddress};
  QZ_RETURN_IF_ERROR(RefuseWhileWaiting(ctx, source));
  std::optional<store::InvitationRecord> invitation;
  if (wellFormedToken(token)) {
    QZ_ASSIGN_OR_RETURN(invitation, ctx.tx.FindInvitationByTokenHash(InvitationTokenHash(token)));
  }
  if (!invitation) {
    QZ_ASSIGN_OR_RETURN(int64_t wait, RecordSigninFailure(ctx, source));
    (void)wait;  // the next attempt is refused while it lasts
    return Refuse(404, "no such invitation");
  }
  if (invitation->revokedAt != 0) return Refuse(410, "this invitation was revoked");
  if (invitation->usedAt != 0) return Refuse(410, "this invitation has already been used");
  if (ctx.now >= invitation->expiresAt) return Refuse(410, "this invitation has expired");
  return std::move(*invitation);
}

// A master password is changed only in a session that proved the old one
// this recently.
constexpr int64_t kFreshSessionSeconds = 10 * 60;

}  // namespace

std::string InvitationTokenHash(std::string_view token) {
  return crypto::sha::LowerHex(crypto::sha::Sha256(token));
}

Result<Response> HandleJoinInvitation(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::JoinInvitationRequest>(request.body));
  QZ_ASSIGN_OR_RETURN(auto invitation, openInvitation(ctx, request, input.Token));
  protocol::JoinInvitation reply{invitation.kind, invitation.email, invitation.name, invitation.accountUUID,
                                 invitation.iterations};
  return Response{200, json::Encode(reply)};
}

Result<Response> HandleJoin(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::JoinRequest>(request.body, "Malformed join request."));
  QZ_ASSIGN_OR_RETURN(auto invitation, openInvitation(ctx, request, input.Token));
  people::Joiner joiner{invitation.kind, invitation.accountUUID, invitation.email,
                        invitation.name, invitation.admin,       invitation.iterations};
  QZ_ASSIGN_OR_RETURN(protocol::JoinReply reply, people::Join(ctx.tx, joiner, input, ctx.now));
  // In the same transaction: the records and the used invitation go
  // together, or neither does. A second join with the same token that ran
  // at the same moment (several qzd on one database) loses here, and its
  // records are rolled back with the refusal.
  QZ_ASSIGN_OR_RETURN(bool used, ctx.tx.UseInvitation(invitation.id, reply.UserUUID, ctx.now));
  if (!used) return Refuse(410, "this invitation has already been used");
  return Response{200, json::Encode(reply)};
}

Result<Response> HandleChangePassword(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  if (ctx.now - caller.session.createdAt > kFreshSessionSeconds)
    return Refuse(403, "sign in again to change the master password");
  QZ_ASSIGN_OR_RETURN(std::string body, DecryptBody(caller.session, request.body));
  QZ_ASSIGN_OR_RETURN(auto change, DecodeBody<protocol::PasswordChange>(body, "Malformed password change."));
  QZ_RETURN_IF_ERROR(people::ChangePassword(ctx.tx, caller.user, change, ctx.now));
  QZ_ASSIGN_OR_RETURN(int ended, ctx.tx.EndSessionsOfUser(caller.user.uuid, caller.session.id));
  (void)ended;
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
