#include "qzd/api/session_request.h"

#include <algorithm>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/json/writer.h"
#include "qz/protocol/headers.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/replay.h"
#include "qzd/api/request_mac.h"

namespace qz::qzd::api {
namespace {

using store::SessionRecord;
using store::SessionState;

// Whether the session has been idle too long, or has lived too long (so that
// even a busy session, or one kept busy by someone else, ends); such a
// session is ended.
bool expired(ReadContext& ctx, SessionRecord& session) {
  bool idle = ctx.now - session.lastUsedAt > ctx.settings.sessionIdleSeconds;
  bool old = ctx.now - session.createdAt > ctx.settings.sessionLifetimeSeconds;
  if (!idle && !old) return false;
  if (session.state != SessionState::kEnded) {
    session.state = SessionState::kEnded;
    ctx.Later([id = session.id](store::Tx& tx) { return tx.EndSession(id); });
  }
  return true;
}

// A session's last use is stored again only once it is this old, so that
// a busy session's requests mostly only read. An idle session so ends at
// most this much before its idle limit: a minute of the default half hour,
// never more than a thirtieth of it.
int64_t lastUseStep(const Settings& settings) { return std::min<int64_t>(60, settings.sessionIdleSeconds / 30); }

bool allows(SessionUse use, SessionState state) {
  if (state == SessionState::kActive) return true;
  return use == SessionUse::kSecondFactor && state == SessionState::kMFAPending;
}

}  // namespace

Result<SessionRecord> SigninSession(ReadContext& ctx, std::string_view sessionID, SessionState expected) {
  if (sessionID.empty()) return Unauthenticated("Missing sign-in session.");
  QZ_ASSIGN_OR_RETURN(auto session, ctx.tx.FindSession(sessionID));
  if (!session) return Unauthenticated("Unknown sign-in session.");
  if (expired(ctx, *session)) return Unauthenticated("Sign-in session expired.");
  if (session->state != expected) return Unauthenticated("Sign-in session is not at this step.");
  return std::move(*session);
}

Result<SessionRecord> OpenSessionRequest(ReadContext& ctx, const Request& request, SessionUse use) {
  std::string sessionID = request.Header(protocol::kSessionIDHeader);
  if (sessionID.empty()) return Unauthenticated();
  QZ_ASSIGN_OR_RETURN(auto session, ctx.tx.FindSession(sessionID));
  if (!session || session->key.empty()) return Unauthenticated();
  if (!CheckRequestMAC(request, session->id, session->key)) return Unauthenticated();
  if (expired(ctx, *session)) return Unauthenticated("Session expired.");
  if (!allows(use, session->state)) return Unauthenticated();
  QZ_RETURN_IF_ERROR(RefuseReplay(ctx, request, session->id));
  if (ctx.now - session->lastUsedAt >= lastUseStep(ctx.settings)) {
    session->lastUsedAt = ctx.now;
    ctx.Later([id = session->id, now = ctx.now](store::Tx& tx) { return tx.TouchSession(id, now); });
  }
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session->userUUID));
  if (user) ctx.log.accountUUID = user->accountUUID;
  return std::move(*session);
}

crypto::SymmetricKey SessionKey(const SessionRecord& session) {
  return crypto::NewSessionSymmetricKey(session.id, session.key);
}

Result<std::string> DecryptBody(const SessionRecord& session, std::string_view body) {
  auto message = crypto::jwk::InitJwkMessage(body);
  if (!message) return BadRequest("The request body is not an encrypted message.");
  auto plaintext = SessionKey(session).Decrypt(*message);
  if (!plaintext) return Unauthenticated();
  return std::move(*plaintext);
}

Result<Response> EncryptedReply(const SessionRecord& session, std::string_view json) {
  QZ_ASSIGN_OR_RETURN(auto message, SessionKey(session).Encrypt(json));
  return Response{200, json::Encode(message)};
}

}  // namespace qz::qzd::api
