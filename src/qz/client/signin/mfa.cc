/*
 * Takes a one-time password from the user's call-back, strips it to bare digits and hands it to
 * MFAWithTOTP; a code of the wrong length ends here, before a request goes out.
 */
#include "qz/client/signin/mfa.h"

#include <string>

#include "qz/client/signin/mfa_with_totp.h"

namespace qz::client::signin {

Status performMFA(const log::QZLogger& logger, std::string_view url, const protocol::GetAuthResponse& auth,
                  std::string_view srpKey, const device::QzDevice& device,
                  const protocol::VerifyAuthResponse& verified, const SigninMFATOTPFunc& askCode) {
  if (!askCode) return Fail("TOTP requested but no handler present.");
  uint8_t digits = 6;
  if (verified.SupportsTOTPMFA() && verified.MFA->TOTP->Digits != 0) digits = verified.MFA->TOTP->Digits;

  QZ_ASSIGN_OR_RETURN(Bytes answer, askCode(digits));
  std::string code;
  for (char c : answer) {
    // Separators fall away: "123 456" becomes "123456" and passes a six-digit check, "12345" fails
    // it.
    if (c >= '0' && c <= '9') code += c;
  }
  if (code.size() != digits)
    return Fail("Incorrect One-Time Password length. Expected " + std::to_string(digits) + ".");
  QZ_RETURN_IF_ERROR(signin::MFAWithTOTP(logger, url, auth, srpKey, device, code));
  return {};
}

}  // namespace qz::client::signin
