/*
 * Carries out the second step of sign-in by one of two routes. The password route gets a code from
 * a call-back, reduces it to digits and sends it in one sealed call whose key comes from the
 * session ID and the SRP key. The Duo route checks the offer, lets the user choose a device,
 * starts the request and polls with the transaction ID from the reply. A failing step returns its
 * error at once, so later steps can rely on earlier results.
 */
#include "qz/client/second_factor.h"

#include <string>

namespace qz::client {

Result<protocol::MFAVerifyResponse> MFAWithTOTP(API& api, const protocol::GetAuthResponse& auth,
                                                std::string_view srpKey, const QzDevice& device,
                                                std::string_view code) {
  // The session ID in the body, in the call and in the key all come from `auth`, so the three
  // agree.
  protocol::VerifyMFARequest input{protocol::TOTPRequest{std::string(code)}, auth.SessionID, QzClient().Descriptor(),
                                   device.ToModel()};
  return api.SigninSealedCall<protocol::MFAVerifyResponse>(protocol::kMFA, auth.SessionID,
                                                           SigninRequestKey(auth.SessionID, srpKey), input);
}

Status performMFA(API& api, const protocol::GetAuthResponse& auth, std::string_view srpKey, const QzDevice& device,
                  const protocol::VerifyAuthResponse& verified, const SigninMFATOTPFunc& askCode) {
  if (!askCode) return Fail("TOTP requested but no handler present.");
  uint8_t digits = 6;
  // SupportsTOTPMFA is tested first so that the nested MFA and TOTP members are not read for a
  // reply without them.
  if (verified.SupportsTOTPMFA() && verified.MFA->TOTP->Digits != 0) digits = verified.MFA->TOTP->Digits;

  QZ_ASSIGN_OR_RETURN(Bytes answer, askCode(digits));
  std::string code;
  // Lets a code be typed in groups: "123 456" becomes "123456" and passes for 6 digits, while
  // "12a456" becomes "12456" and fails the length check before anything is sent.
  for (char c : answer) {
    if (c >= '0' && c <= '9') code += c;
  }
  if (code.size() != digits)
    return Fail("Incorrect One-Time Password length. Expected " + std::to_string(digits) + ".");
  QZ_RETURN_IF_ERROR(MFAWithTOTP(api, auth, srpKey, device, code));
  return {};
}

Result<protocol::DuoNativeResponse> duoAuth(API& api, const DuoDeviceMethod& choice) {
  return api.Call<protocol::DuoNativeResponse>(protocol::kDuo, {},
                                               protocol::DuoNativeRequest{choice.DeviceID, choice.Method});
}

Result<protocol::VerifyDuoNativeResponse> checkDuoAuth(API& api, std::string_view txid) {
  protocol::VerifyDuoNativeRequest request{api.Session().UUID, std::string(txid), QzClient().Descriptor(),
                                           QzDevice().ToModel()};
  return api.Call<protocol::VerifyDuoNativeResponse>(protocol::kCheckDuo, {}, request);
}

Status checkDuoTxStatus(API& api, std::string_view txid) {
  // With 30 attempts and a one-second wait after each, the user has about 30 seconds plus the time
  // of the calls.
  for (int attempt = 0; attempt < kDuoPollAttempts; ++attempt) {
    QZ_ASSIGN_OR_RETURN(protocol::VerifyDuoNativeResponse reply, checkDuoAuth(api, txid));
    if (reply.Status == "allow") return {};
    // Pending and refused alike: the user may still approve on the device.
    api.GetClock().Sleep(kDuoPollInterval);
  }
  return Fail("Duo request timed out");
}

Status DuoSecondFactor(API& api, const protocol::DuoResponse& offer, const SigninMFADuoFunc& choose) {
  if (!offer.Preauth) return Fail("Login failed. The server offered Duo authentication without a device list.");
  const protocol::DuoPreauthResponse& preauth = offer.Preauth->Response;
  // Tested before the call-back runs, so a user who must enrol first is not asked to choose a
  // device.
  if (preauth.Result == "enroll") return Fail(preauth.StatusMessage + ": " + preauth.EnrollPortalURL);
  if (!choose) return Fail("Duo authentication requested but no handler present.");
  QZ_ASSIGN_OR_RETURN(DuoDeviceMethod choice, choose(preauth.Devices));
  QZ_ASSIGN_OR_RETURN(protocol::DuoNativeResponse started, duoAuth(api, choice));
  return checkDuoTxStatus(api, started.TxID);
}

}  // namespace qz::client
