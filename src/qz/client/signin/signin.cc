/*
 * Drives a sign-in from the first lookup to a session with its master unlock key, stopping at the
 * first step that fails. Conversation holds what may still change before the SRP exchange: URL,
 * e-mail and the latest lookup reply. Redirections and device registration look up again, so SRP,
 * verification and the second factor work from the last reply. The key sets come last, because
 * their request needs the session, and the master unlock key is computed from them.
 */
#include "qz/client/signin/signin.h"

#include <string>

#include "qz/client/account/key_sets.h"
#include "qz/client/device/qz_device.h"
#include "qz/client/signin/mfa.h"
#include "qz/client/signin/server_url.h"
#include "qz/client/signin/signin_steps.h"
#include "qz/client/signin/verify.h"

namespace qz::client::signin {
namespace {

using protocol::GetAuthResponse;
using protocol::LookupStatus;

// The state of the conversation up to the SRP exchange.
struct Conversation {
  const log::QZLogger& logger;
  const device::QzDevice& device;
  const crypto::AccountKey& accountKey;
  std::string userUUID;
  SigninOutputCredentials out;
  GetAuthResponse auth;

  // Replaces auth as a whole, session ID included, using the URL and e-mail as they stand now;
  // call it after changing either.
  Status lookup() {
    QZ_ASSIGN_OR_RETURN(auth, LookupAuth(logger, out.URL, out.Email, accountKey, userUUID));
    return {};
  }

  // Steps 3 and 4: each redirection is followed once.
  Status followRedirections() {
    if (!auth.NewEmail.empty()) {
      out.Email = auth.NewEmail;
      QZ_RETURN_IF_ERROR(lookup());
    }
    // If the e-mail changed, this reads the reply to the lookup above, so a host named there
    // counts. A new host wins over a new domain when both are given.
    if (!auth.NewHost.empty()) {
      out.URL = signin::TransformServerURLWithNewHost(out.URL, auth.NewHost);
      QZ_RETURN_IF_ERROR(lookup());
    } else if (!auth.NewDomain.empty()) {
      out.URL = signin::TransformServerURLWithNewDomain(out.URL, auth.NewDomain);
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
      if (!RegisterDevice(logger, out.URL, device, auth.SessionID)) return Fail(refused);
      // The status in hand predates the registration; a fresh lookup shows whether it took, and
      // its reply may still lead into the deleted case below.
      QZ_RETURN_IF_ERROR(lookup());
      if (auth.Status() == LookupStatus::kDeviceNotRegistered) return Fail(refused);
    }
    if (auth.Status() == LookupStatus::kDeviceDeleted) {
      std::string removed = "Device " + device.Name() + " has been removed";
      if (!ReauthorizeDevice(logger, out.URL, device, auth.SessionID)) return Fail(removed);
      QZ_RETURN_IF_ERROR(lookup());
      if (auth.Status() == LookupStatus::kDeviceDeleted) return Fail(removed);
    }
    return {};
  }
};

}  // namespace

Result<SigninSuccess> SigninWithCredentials(const log::QZLogger& logger, const SigninCredentials& credentials,
                                            const SigninMFATOTPFunc& askCode, const SigninMFADuoFunc& chooseDuo,
                                            const SleepFunc& sleep) {
  crypto::AccountKeyPtr accountKey = credentials.GetAccountKey();
  if (!accountKey) return Fail("Cannot sign in without a secret key.");
  const device::QzDevice& device = device::New();
  // The lookup and re-authorisation endpoints name the device by its UUID.
  if (!device.UUID()) return Fail("Cannot sign in: no device UUID could be made for this computer.");

  Conversation c{logger, device, *accountKey, credentials.GetUserUUID(),
                 SigninOutputCredentials{"", credentials.GetURL(), credentials.GetEmail(), accountKey}, {}};
  QZ_RETURN_IF_ERROR(c.lookup());
  QZ_RETURN_IF_ERROR(c.followRedirections());
  QZ_RETURN_IF_ERROR(c.settleDevice());
  const GetAuthResponse& auth = c.auth;
  // Refers into c, whose credentials are moved out at the end; it must not be read after that.
  const std::string& url = c.out.URL;

  if (!credentials.IsCompatibleWithUserAuth(auth.UserAuth))
    return Fail("Signin credentials are not compatible with the provided user auth from server");
  QZ_ASSIGN_OR_RETURN(crypto::SRP srp, credentials.CreateSRPClient(c.out.Email, auth.UserAuth, auth.SessionID));

  QZ_ASSIGN_OR_RETURN(protocol::SRPResponse exchanged, PerformSRPExchange(logger, url, srp.HexA(), auth.SessionID));
  // B goes in before the key is taken, since an SRP key depends on the public values of both
  // sides.
  QZ_RETURN_IF_ERROR(srp.SetB(exchanged.UserB));
  QZ_ASSIGN_OR_RETURN(SecretBytes srpKey, srp.SessionRawKey());

  QZ_ASSIGN_OR_RETURN(protocol::VerifyAuthResponse verified, signin::Verify(logger, url, auth, srpKey, device));
  // Checked before the second factor and the key sets, so a mismatch ends the sign-in before a
  // code is asked for.
  if (auth.ServerVerifyHash() != verified.ServerVerifyHash)
    return Fail("Login failed. Please verify your email address and secret key.");
  // Without a remembered UUID there is nothing to compare, and the user the server names is taken.
  if (!c.userUUID.empty() && c.userUUID != verified.UserUUID)
    return Fail("Login failed. Signed in account doesn't match original account.");

  // Starts with an empty master unlock key: the Duo step and the key set request need a session
  // before that key can be computed.
  session::QzSession session = session::NewQzSession(url, auth.SessionID, srpKey, "");

  if (verified.RequiresMFA()) {
    // TOTP wins when both factors are offered.
    if (verified.SupportsTOTPMFA()) {
      QZ_RETURN_IF_ERROR(performMFA(logger, url, auth, srpKey, device, verified, askCode));
    } else if (!verified.SupportsDuoMFA()) {
      return Fail("Login failed. MultiFactor authentication required, but no TOTP support found");
    } else {
      QZ_RETURN_IF_ERROR(duoSecondFactor(logger, session, *verified.MFA->Duo, chooseDuo, sleep));
    }
  }

  QZ_ASSIGN_OR_RETURN(protocol::EncryptedKeySets keySets, account::GetEncryptedKeySets(logger, session));
  QZ_ASSIGN_OR_RETURN(session.MUK, credentials.ComputeMasterUnlockKey(logger, c.out.Email, session, keySets));

  c.out.UserUUID = verified.UserUUID;
  return SigninSuccess{std::move(c.out), std::move(session), srp.ComputedX()};
}

}  // namespace qz::client::signin
