// The SRP exchange: the client's A in, the server's B out. Both sides then
// hold the session key; the server keeps it in the sign-in session, since
// no handler keeps state of its own. The modular arithmetic runs in a read
// transaction, beside other requests; only storing the key takes the write
// lock.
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

struct Verifier {
  const srp::Group* group;
  big::Int v;
};

// A decoy gets the one decoy verifier, so that both kinds of exchange do
// the same arithmetic.
Result<Verifier> verifierFor(ReadContext& ctx, const store::SessionRecord& session) {
  if (session.userUUID.empty()) {
    QZ_ASSIGN_OR_RETURN(const srp::Group* group, DecoyGroup());
    return Verifier{group, ctx.decoyVerifier};
  }
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return Unauthenticated();
  QZ_ASSIGN_OR_RETURN(const srp::Group* group, crypto::srpGroupForUserAuth(user->auth));
  return Verifier{group, big::BigIntFromString(user->verifierHex)};
}

}  // namespace

Result<Response> HandleSrpExchange(ReadContext& ctx, const Request& request, const RequestPath&) {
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
    ctx.Later([id = session.id](store::Tx& tx) { return tx.EndSession(id); });
    return BadRequest("Invalid SRP public value.");
  }
  // Two exchanges of one session may race here: the first to store its key
  // wins, the other is refused.
  ctx.Later([id = session.id, key = *key, now = ctx.now](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(bool stored, tx.SetSessionKey(id, key, now));
    if (!stored) return Refuse(409, "The SRP exchange of this session has already run.");
    return {};
  });
  return Response{200, json::Encode(protocol::SRPResponse{session.id, server.EphemeralPublic().Hex()})};
}

}  // namespace qz::qzd::api
