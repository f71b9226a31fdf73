// The SRP exchange: the client's A in, the server's B out. Both sides then
// hold the session key; the server keeps it in the sign-in session, since
// no handler keeps state of its own.
#include "qz/big/int.h"
#include "qz/crypto/derivation.h"
#include "qz/json/writer.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/srp_exchange.h"
#include "qz/srp/srp.h"
#include "qzd/api/body.h"
#include "qzd/api/decoy.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_id.h"
#include "qzd/api/session_request.h"

namespace qz::qzd::api {
namespace {

constexpr int kDecoyGroup = 5;  // 4096 bits, the group of real users

struct Verifier {
  const srp::Group* group;
  big::Int v;
};

Result<Verifier> verifierFor(Context& ctx, const store::SessionRecord& session) {
  if (session.userUUID.empty()) {
    const srp::Group* group = srp::KnownGroup(kDecoyGroup);
    if (!group) return Fail("the 4096-bit SRP group is missing");
    QZ_ASSIGN_OR_RETURN(big::Int v, DecoyVerifier(ctx.serverSecret, session.owner, *group));
    return Verifier{group, std::move(v)};
  }
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return Unauthenticated();
  QZ_ASSIGN_OR_RETURN(const srp::Group* group, crypto::srpGroupForUserAuth(user->auth));
  return Verifier{group, big::BigIntFromString(user->verifierHex)};
}

}  // namespace

Result<Response> HandleSrpExchange(Context& ctx, const Request& request, const Segments&) {
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::SRPRequest>(request.body));
  std::string header = request.Header(protocol::kSessionIDHeader);
  if (!header.empty() && header != input.SessionID) return BadRequest("Session IDs do not match.");
  QZ_ASSIGN_OR_RETURN(auto session, SigninSession(ctx, input.SessionID, store::SessionState::kSrpPending));
  if (!session.key.empty()) return Refuse(409, "The SRP exchange of this session has already run.");

  QZ_ASSIGN_OR_RETURN(Verifier verifier, verifierFor(ctx, session));
  srp::SRP server = srp::NewSRPServer(verifier.group, verifier.v, SessionMultiplier(session.id));
  // A client's A is g^a mod N, so it is below N. The engine only checks A
  // modulo N (N + 1 would pass as 1), so the server refuses anything larger.
  big::Int a = srp::NumberFromString(input.UserA);
  Status accepted = a.IsDefined() && a < verifier.group->n ? server.SetOthersPublic(a)
                                                           : Status(Fail("SRP public value out of range"));
  Result<Bytes> key = accepted ? server.Key() : Result<Bytes>(std::unexpected(accepted.error()));
  if (!key) {
    // A bad A ends the attempt; the client starts over with a new lookup.
    session.state = store::SessionState::kEnded;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
    return BadRequest("Invalid SRP public value.");
  }
  session.key = *key;
  session.lastUsedAt = ctx.now;
  QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));

  return Response{200, json::Encode(protocol::SRPResponse{session.id, server.EphemeralPublic().Hex()})};
}

}  // namespace qz::qzd::api
