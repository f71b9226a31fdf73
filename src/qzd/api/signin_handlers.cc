// The sign-in steps before a session is complete: the lookup, the device's
// registration or re-authorisation, the SRP exchange and the verification
// that proves the password.
#include <cctype>
#include <optional>

#include "qz/big/int.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/random.h"
#include "qz/json/writer.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/headers.h"
#include "qz/srp/srp.h"
#include "qz/uuid/uuid.h"
#include "qzd/api/audit.h"
#include "qzd/api/body.h"
#include "qzd/api/decoy.h"
#include "qzd/api/encrypted_signin.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/notifier.h"
#include "qzd/api/second_factor.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {

namespace {

// A sign-in session's ID: 16 random bytes as 26 upper-case base32
// characters (RFC 4648, no padding).
Result<std::string> newSessionID() {
  QZ_ASSIGN_OR_RETURN(Bytes random, crypto::RandomBytes(16));
  std::string id = uuid::NewFromBytes(random).Short();
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

// k of the sign-in exchange: the session ID's characters read as one
// big-endian number, first character most significant.
big::Int sessionMultiplier(std::string_view sessionID) { return big::BigIntFromBytes(sessionID); }

// A device proposed during sign-in (registered or re-authorised before any
// proof) becomes active once a sign-in from it has proved the password:
// this activates it and records the registration or re-authorisation in
// the audit log.
Status activateProvedDevice(Context& ctx, const store::SessionRecord& session, const store::DeviceRecord& device) {
  const char* action = device.state == store::kDevicePendingReauthorization ? audit::kReauthorize : audit::kRegister;
  QZ_RETURN_IF_ERROR(ctx.tx.SetDeviceState(session.owner, device.uuid, store::kDeviceActive, ctx.now));
  return RecordAudit(ctx, session.userUUID, {action, audit::kDevice, device.uuid, device.name});
}

}  // namespace

// The auth lookup: the first step of sign-in. It opens a sign-in session
// and tells the client how to derive its SRP secret, whether its device is
// known, and whether the e-mail address has changed.
namespace {

using protocol::LookupStatus;

bool keyMatches(const store::UserRecord& user, std::string_view format, std::string_view keyID) {
  return user.keyFormat == format && user.keyID == keyID;
}

// A pending device (see store/signin.h) reads as registered, so that the
// client goes on to prove its password, which completes the registration.
Result<LookupStatus> deviceStatus(Context& ctx, std::string_view owner, std::string_view deviceUUID) {
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(owner, deviceUUID));
  if (!device) return LookupStatus::kDeviceNotRegistered;
  if (device->state == store::kDeviceRemoved) return LookupStatus::kDeviceDeleted;
  return LookupStatus::kOk;
}

Response redirectToEmail(std::string_view newEmail) {
  protocol::GetAuthResponse reply;
  reply.StatusString = protocol::String(LookupStatus::kOk);
  reply.NewEmail = newEmail;
  return Response{200, json::Encode(reply)};
}

}  // namespace

Result<Response> HandleLookup(Context& ctx, const Request& request, const RequestPath& path) {
  const std::string& email = path.Segment("email");
  const std::string& format = path.Segment("keyFormat");
  const std::string& keyID = path.Segment("keyID");
  const std::string& deviceUUID = path.Segment("device");
  if (email.empty()) return BadRequest("Missing e-mail address.");
  if (deviceUUID.empty()) return BadRequest("Missing device.");

  QZ_ASSIGN_OR_RETURN(std::optional<store::UserRecord> user, ctx.tx.FindUserByEmail(email));
  if (!user) {
    // An address the user had before: send the client to the current one,
    // but only to a client that holds the user's secret key.
    QZ_ASSIGN_OR_RETURN(auto aliasOf, ctx.tx.FindEmailAlias(email));
    if (aliasOf) {
      QZ_ASSIGN_OR_RETURN(auto current, ctx.tx.FindUserByUUID(*aliasOf));
      if (current && keyMatches(*current, format, keyID)) return redirectToEmail(current->email);
    }
  }
  bool real = user && keyMatches(*user, format, keyID);
  std::string owner = real ? user->uuid : DecoyOwner(ctx.serverSecret, email);

  QZ_RETURN_IF_ERROR(RefuseWhileWaiting(ctx, SigninSource{owner, deviceUUID, request.remoteAddress}));
  QZ_ASSIGN_OR_RETURN(LookupStatus status, deviceStatus(ctx, owner, deviceUUID));
  QZ_ASSIGN_OR_RETURN(std::string sessionID, newSessionID());
  store::SessionRecord session;
  session.id = sessionID;
  session.owner = owner;
  session.userUUID = real ? user->uuid : "";
  session.deviceUUID = deviceUUID;
  session.state = store::SessionState::kSRPPending;
  session.createdAt = ctx.now;
  session.lastUsedAt = ctx.now;
  QZ_RETURN_IF_ERROR(ctx.tx.InsertSession(session));

  protocol::GetAuthResponse reply;
  reply.StatusString = protocol::String(status);
  reply.SessionID = sessionID;
  reply.AccountKeyFormat = real ? user->keyFormat : (format == "A2" ? "A2" : "A3");
  reply.AccountKeyUUID = real ? user->keyID : keyID;
  reply.UserAuth = real ? user->auth : DecoyUserAuth(ctx.serverSecret, email, ctx.settings.decoyIterations);
  return Response{200, json::Encode(reply)};
}

// Device registration and re-authorisation during sign-in: both name the
// pending sign-in session in the session header. Nothing has been proved
// yet (the lookup needs only the e-mail address and the key ID), so both
// only propose the device: it is pending until a sign-in from it proves the
// password (see activateProvedDevice).
namespace {

constexpr size_t kMaxFieldLength = 256;

bool fieldsFit(const protocol::Device& d) {
  for (const std::string* field : {&d.UUID, &d.ClientName, &d.ClientVersion, &d.Name, &d.Model, &d.OsName,
                                   &d.OsVersion, &d.UserAgent})
    if (field->size() > kMaxFieldLength) return false;
  return true;
}

Response emptyObject() { return Response{200, "{}"}; }

}  // namespace

Result<Response> HandleRegisterDevice(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session,
                      SigninSession(ctx, request.Header(protocol::kSessionIDHeader), store::SessionState::kSRPPending));
  QZ_ASSIGN_OR_RETURN(auto device, DecodeBody<protocol::Device>(request.body));
  if (device.UUID.empty() || !fieldsFit(device)) return BadRequest("Malformed device record.");
  if (device.UUID != session.deviceUUID) return BadRequest("The device is not the one signing in.");

  QZ_ASSIGN_OR_RETURN(auto existing, ctx.tx.FindDevice(session.owner, device.UUID));
  // A known device keeps its description and state; a removed one stays
  // removed, only re-authorisation proposes it again.
  if (existing && existing->state != store::kDevicePending) return emptyObject();
  store::DeviceRecord record;
  record.owner = session.owner;
  record.uuid = device.UUID;
  record.clientName = device.ClientName;
  record.clientVersion = device.ClientVersion;
  record.name = device.Name;
  record.model = device.Model;
  record.osName = device.OsName;
  record.osVersion = device.OsVersion;
  record.userAgent = device.UserAgent;
  record.createdAt = ctx.now;
  record.lastSeenAt = ctx.now;
  record.state = store::kDevicePending;
  QZ_RETURN_IF_ERROR(ctx.tx.PutDevice(record));
  return emptyObject();
}

Result<Response> HandleReauthorizeDevice(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto session,
                      SigninSession(ctx, request.Header(protocol::kSessionIDHeader), store::SessionState::kSRPPending));
  const std::string& deviceUUID = path.Segment("device");
  if (deviceUUID != session.deviceUUID) return BadRequest("The device is not the one signing in.");
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(session.owner, deviceUUID));
  if (!device) return Refuse(404, "Unknown device.");
  if (device->state == store::kDeviceRemoved)
    QZ_RETURN_IF_ERROR(
        ctx.tx.SetDeviceState(session.owner, deviceUUID, store::kDevicePendingReauthorization, ctx.now));
  return emptyObject();
}

// The SRP exchange: the client's A in, the server's B out. Both sides then
// hold the session key; the server keeps it in the sign-in session, since
// no handler keeps state of its own. The modular arithmetic runs in a read
// transaction, beside other requests; only storing the key takes the write
// lock.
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

Result<Response> HandleSRPExchange(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::SRPRequest>(request.body));
  std::string header = request.Header(protocol::kSessionIDHeader);
  if (!header.empty() && header != input.SessionID) return BadRequest("Session IDs do not match.");
  QZ_ASSIGN_OR_RETURN(auto session, SigninSession(ctx, input.SessionID, store::SessionState::kSRPPending));
  if (!session.key.empty()) return Refuse(409, "The SRP exchange of this session has already run.");

  QZ_ASSIGN_OR_RETURN(Verifier verifier, verifierFor(ctx, session));
  srp::SRP server = srp::NewSRPServer(verifier.group, verifier.v, sessionMultiplier(session.id));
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

// Verification: the client proves the SRP key (its request decrypts) and
// that it saw the lookup reply (the client hash); the server answers with
// its own hash, the user's identity and the second factors still due.
Result<Response> HandleVerify(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto opened,
                      OpenEncryptedSignin(ctx, request, store::SessionState::kSRPPending, /*endOnFailure=*/true));
  store::SessionRecord& session = opened.session;
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::VerifyRequest>(opened.plaintext));
  // Only a decoy's key is unknown to everyone, so a decoy never gets here.
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return RefuseSignin(ctx, request, session, true, kFailedPassword, kNotAuthenticated);
  std::string clientHash = protocol::ClientVerifyHash(user->keyID, session.id);
  if (input.SessionID != session.id || input.ClientVerifyHash != clientHash)
    return RefuseSignin(ctx, request, session, true, kFailedPassword, "Login failed. Please verify your email address and secret key.");
  // The lookup told the client to register or re-authorise its device
  // first; the proof above completes that.
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(session.owner, session.deviceUUID));
  if (!device || device->state == store::kDeviceRemoved) {
    session.state = store::SessionState::kEnded;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
    return Refuse(403, "This device is not registered.");
  }
  if (user->state == store::kUserStateSuspended) {
    session.state = store::SessionState::kEnded;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
    return Refuse(403, "This user is suspended.");
  }
  if (store::IsPendingDevice(device->state)) QZ_RETURN_IF_ERROR(activateProvedDevice(ctx, session, *device));

  QZ_ASSIGN_OR_RETURN(auto mfa, SecondFactorOffer(ctx, *user, session));
  if (mfa) {
    session.state = store::SessionState::kMFAPending;
    session.lastUsedAt = ctx.now;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
  } else {
    QZ_RETURN_IF_ERROR(CompleteSignin(ctx, request, session));
  }

  protocol::VerifyAuthResponse reply{Notifier(ctx.serverSecret, user->uuid), user->accountUUID, user->uuid, std::move(mfa),
                                     protocol::ServerVerifyHash(session.id, clientHash)};
  return EncryptedReply(session, json::Encode(reply));
}

}  // namespace qz::qzd::api
