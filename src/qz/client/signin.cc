/*
 * Carries out a sign-in from the first lookup to the master unlock key. SigninWithCredentials
 * keeps a Conversation whose address, e-mail and latest lookup reply change while lookup,
 * followRedirections and settleDevice run, in that order; the later steps rely on the settled
 * values. The SRP exchange then yields the key that seals the verification and becomes the
 * session's key. The smaller request functions send one request each, and the two URL
 * transformations work out the address after a redirection.
 */
#include "qz/client/signin.h"

#include <string>

#include "qz/client/key_sets.h"
#include "qz/client/second_factor.h"
#include "qz/unicode/case_mapping.h"
#include "qz/url/escape.h"
#include "qz/url/parsed_url.h"

namespace qz::client {
namespace {

using protocol::GetAuthResponse;
using protocol::LookupStatus;

std::string deviceShort(const QzDevice& device) {
  auto id = device.UUID();
  return id ? id->Short() : "";
}

// Writes the URL back with the port, if any, after everything else: the
// base URLs of accounts have no path, so it lands right after the host.
std::string withPort(const url::ParsedURL& u, const std::string& port) {
  std::string out = u.String();
  if (!port.empty()) out += ":" + port;
  return out;
}

// The state of the conversation up to the SRP exchange.
struct Conversation {
  // The first three members are references, so what they refer to must outlive the conversation.
  const Services& services;
  const QzDevice& device;
  const crypto::AccountKey& accountKey;
  // Empty when no earlier account is known; this selects the lookup endpoint and switches off the
  // account comparison after verification.
  std::string userUUID;
  SigninOutputCredentials out;
  // Overwritten by each successful lookup, so the status and session ID read from it belong to the
  // newest reply.
  GetAuthResponse auth;

  // Each step goes to the address as the redirections have left it.
  API api() const { return API(services, out.URL); }

  Status lookup() {
    API at = api();
    QZ_ASSIGN_OR_RETURN(auth, LookupAuth(at, out.Email, accountKey, userUUID));
    return {};
  }

  // Steps 3 and 4: each redirection is followed once.
  Status followRedirections() {
    // The e-mail comes first, and its lookup replaces `auth`, so the host and domain tests below
    // read the new reply. At most two lookups happen here, and a host wins over a domain when both
    // are given.
    if (!auth.NewEmail.empty()) {
      out.Email = auth.NewEmail;
      QZ_RETURN_IF_ERROR(lookup());
    }
    if (!auth.NewHost.empty()) {
      // An invalid host leaves the URL unchanged, and the lookup is then repeated at the same
      // address.
      out.URL = TransformServerURLWithNewHost(out.URL, auth.NewHost);
      QZ_RETURN_IF_ERROR(lookup());
    } else if (!auth.NewDomain.empty()) {
      out.URL = TransformServerURLWithNewDomain(out.URL, auth.NewDomain);
      QZ_RETURN_IF_ERROR(lookup());
    }
    return {};
  }

  // Steps 5 to 7. The outcome of a refused registration or re-authorisation
  // names this computer; the server's own error is not passed on. A failed
  // repeated lookup ends the conversation with its own error.
  Status settleDevice() {
    if (auth.Status() == LookupStatus::kDeviceNotRegistered) {
      std::string refused = "Cannot register device " + device.Name();
      API at = api();
      if (!RegisterDevice(at, device, auth.SessionID)) return Fail(refused);
      // The status in `auth` dates from before the registration; only a new lookup shows whether
      // it took effect.
      QZ_RETURN_IF_ERROR(lookup());
      if (auth.Status() == LookupStatus::kDeviceNotRegistered) return Fail(refused);
    }
    // This reads the newest reply, so a device that was just registered but is now reported as
    // deleted still gets re-authorised.
    if (auth.Status() == LookupStatus::kDeviceDeleted) {
      std::string removed = "Device " + device.Name() + " has been removed";
      API at = api();
      if (!ReauthorizeDevice(at, device, auth.SessionID)) return Fail(removed);
      QZ_RETURN_IF_ERROR(lookup());
      if (auth.Status() == LookupStatus::kDeviceDeleted) return Fail(removed);
    }
    return {};
  }
};

}  // namespace

Result<SigninSuccess> SigninWithCredentials(const Services& services, const SigninCredentials& credentials,
                                            const SigninMFATOTPFunc& askCode, const SigninMFADuoFunc& chooseDuo) {
  crypto::AccountKeyPtr accountKey = credentials.GetAccountKey();
  if (!accountKey) return Fail("Cannot sign in without a secret key.");
  const QzDevice device;
  // The lookup and re-authorisation endpoints name the device by its UUID.
  if (!device.UUID()) return Fail("Cannot sign in: no device UUID could be made for this computer.");

  // The user UUID in the output starts empty and is filled in after verification.
  Conversation c{services, device, *accountKey, credentials.GetUserUUID(),
                 SigninOutputCredentials{"", credentials.GetURL(), credentials.GetEmail(), accountKey}, {}};
  QZ_RETURN_IF_ERROR(c.lookup());
  QZ_RETURN_IF_ERROR(c.followRedirections());
  QZ_RETURN_IF_ERROR(c.settleDevice());
  const GetAuthResponse& auth = c.auth;
  const std::string& url = c.out.URL;
  // Built only now, because the redirections may have changed the address.
  API api = c.api();

  if (!credentials.IsCompatibleWithUserAuth(auth.UserAuth))
    return Fail("Signin credentials are not compatible with the provided user auth from server");
  // Uses the e-mail as the redirections left it, not the one in the credentials; the master unlock
  // key below does the same.
  QZ_ASSIGN_OR_RETURN(crypto::SRP srp, credentials.CreateSRPClient(c.out.Email, auth.UserAuth, auth.SessionID));

  QZ_ASSIGN_OR_RETURN(protocol::SRPResponse exchanged, PerformSRPExchange(api, srp.HexA(), auth.SessionID));
  // The session key depends on the server's B, so B must be set before the key is asked for.
  QZ_RETURN_IF_ERROR(srp.SetB(exchanged.UserB));
  QZ_ASSIGN_OR_RETURN(SecretBytes srpKey, srp.SessionRawKey());

  QZ_ASSIGN_OR_RETURN(protocol::VerifyAuthResponse verified, Verify(api, auth, srpKey, device));
  // The client's hash went out with Verify; this checks the server's hash in return. A mismatch
  // ends the sign-in before a session is created.
  if (auth.ServerVerifyHash() != verified.ServerVerifyHash)
    return Fail("Login failed. Please verify your email address and secret key.");
  if (!c.userUUID.empty() && c.userUUID != verified.UserUUID)
    return Fail("Login failed. Signed in account doesn't match original account.");

  QzSession session = NewQzSession(url, auth.SessionID, srpKey, "", services.clock.Now());
  // The second factor's Duo requests and the key sets are session requests.
  API sessionAPI(services, session);

  // TOTP is preferred when both methods are offered. It runs over the plain sign-in requests with
  // the SRP key, whereas Duo needs the session.
  if (verified.RequiresMFA()) {
    if (verified.SupportsTOTPMFA()) {
      QZ_RETURN_IF_ERROR(performMFA(api, auth, srpKey, device, verified, askCode));
    } else if (!verified.SupportsDuoMFA()) {
      return Fail("Login failed. MultiFactor authentication required, but no TOTP support found");
    } else {
      QZ_RETURN_IF_ERROR(DuoSecondFactor(sessionAPI, *verified.MFA->Duo, chooseDuo));
    }
  }

  // Requested only after the second factor, if one was required, has succeeded.
  QZ_ASSIGN_OR_RETURN(protocol::EncryptedKeySets keySets, GetEncryptedKeySets(sessionAPI));
  QZ_ASSIGN_OR_RETURN(session.MUK, credentials.ComputeMasterUnlockKey(c.out.Email, session, keySets));

  c.out.UserUUID = verified.UserUUID;
  // `c.out` is moved from here, so `url`, which refers into it, must not be used after this point.
  return SigninSuccess{std::move(c.out), std::move(session), srp.ComputedX()};
}

Result<protocol::GetAuthResponse> LookupAuth(API& api, std::string_view email, const crypto::AccountKey& accountKey,
                                             std::string_view userUUID) {
  std::string device = deviceShort(QzDevice());
  std::string format = accountKey.Format();
  std::string keyID = accountKey.UUID();
  // An empty user UUID is not sent as an empty fifth part; a separate endpoint takes the four
  // others.
  if (userUUID.empty())
    return api.SigninCall<protocol::GetAuthResponse>(protocol::kLookup, {email, format, keyID, device}, "");
  return api.SigninCall<protocol::GetAuthResponse>(protocol::kLookupForUser, {email, format, keyID, device, userUUID},
                                                   "");
}

Status RegisterDevice(API& api, const QzDevice& device, std::string_view sessionID) {
  return api.SigninCall(protocol::kDevice, {}, sessionID, device.ToModel());
}

Status ReauthorizeDevice(API& api, const QzDevice& device, std::string_view sessionID) {
  return api.SigninCall(protocol::kReauthorize, {deviceShort(device)}, sessionID);
}

Result<protocol::SRPResponse> PerformSRPExchange(API& api, std::string_view hexA, std::string_view sessionID) {
  // The session ID travels twice, as the call's argument and inside the body.
  return api.SigninCall<protocol::SRPResponse>(protocol::kAuth, {}, sessionID,
                                               protocol::SRPRequest{std::string(sessionID), std::string(hexA)});
}

Result<protocol::VerifyAuthResponse> Verify(API& api, const protocol::GetAuthResponse& auth, std::string_view srpKey,
                                            const QzDevice& device) {
  // The body is sealed with a key made from the session ID and the SRP key, so this can only
  // follow a completed exchange.
  protocol::VerifyRequest input{auth.SessionID, auth.ClientVerifyHash(), QzClient().Descriptor(), device.ToModel()};
  return api.SigninSealedCall<protocol::VerifyAuthResponse>(protocol::kVerify, auth.SessionID,
                                                            SigninRequestKey(auth.SessionID, srpKey), input);
}

Status Signout(API& api) { return api.Call(protocol::kSignout); }

// "a b" fails because the space is escaped and the text no longer matches. An empty host passes,
// which is why the caller tests for that itself.
bool validateNewHost(std::string_view host) {
  std::string escaped = url::Escape(host, url::Encoding::kHost);
  // As the host part of an otherwise empty URL it is written after "//";
  // every leading "/" goes, as the URL writer's own slashes would.
  size_t start = escaped.find_first_not_of('/');
  std::string_view written = start == std::string::npos ? std::string_view() : std::string_view(escaped).substr(start);
  return written == host;
}

std::string TransformServerURLWithNewHost(std::string_view serverURL, std::string_view newHost) {
  if (newHost.empty() || !validateNewHost(newHost)) return std::string(serverURL);
  std::string lower = unicode::ToLower(serverURL);
  auto u = url::ParseURL(lower);
  if (!u) return lower;
  // The scheme is added only so that the parser can split host and port: "b.c:8443" gives "b.c"
  // and "8443".
  auto target = url::ParseURL("https://" + std::string(newHost));
  if (!target) return lower;
  // Setting the bare name also drops the old port: host "old.b:1234" with new host "new.c" becomes
  // "new.c", without a port.
  u->Host = target->Hostname();
  return withPort(*u, target->Port());
}

std::string TransformServerURLWithNewDomain(std::string_view serverURL, std::string_view newDomain) {
  if (newDomain.empty()) return std::string(serverURL);
  std::string lower = unicode::ToLower(serverURL);
  auto u = url::ParseURL(lower);
  if (!u) return lower;
  // Port and name are read before Host is overwritten, since both come from it.
  std::string port = u->Port();
  std::string host = u->Hostname();
  size_t dot = host.find('.');
  // Host "my.b.c" with new domain "eu" becomes "eu.b.c"; a host without a dot is replaced
  // entirely.
  u->Host = std::string(newDomain) + (dot == std::string::npos ? "" : host.substr(dot));
  return withPort(*u, port);
}

}  // namespace qz::client
