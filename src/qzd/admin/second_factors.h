// Enabling second factors for a user: a one-time-password secret, or
// simulated Duo devices with a fixed answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::admin {

// Makes a new random 20-byte secret (SHA-1, 6 digits, 30 seconds), replacing
// any earlier one, and returns its otpauth:// address.
Result<std::string> EnableTOTP(store::Store& store, std::string_view email);

// otpauth://totp/qzd:<email>?secret=<BASE32>&issuer=qzd&digits=6&period=30
std::string OtpauthURL(std::string_view email, std::string_view secret);

struct NewDuoDevice {
  std::string name;
  std::string number;
  std::vector<std::string> capabilities;  // "push", "phone", ...
  std::string decision;                   // "allow", "deny" or "never"
};

// Adds a device and returns its ID.
Result<std::string> AddDuoDevice(store::Store& store, std::string_view email, const NewDuoDevice& device);

Status SetDuoDecision(store::Store& store, std::string_view email, std::string_view deviceID,
                      std::string_view decision);

// Whether the text is one of the three decisions.
bool IsDuoDecision(std::string_view decision);

// Looks up the user, failing with "no user with the e-mail address ...".
Result<store::UserRecord> RequireUser(store::ReadTx& tx, std::string_view email);

}  // namespace qz::qzd::admin
