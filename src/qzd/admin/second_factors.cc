/*
 * Gives a user a one-time-password secret or a simulated Duo device, and holds the e-mail lookup
 * that other admin code shares. Random values are drawn before the transaction, so a rerun keeps
 * the same secret or device ID. The user is looked up inside it, so an unknown address fails
 * before anything is written.
 */
#include "qzd/admin/second_factors.h"

#include <cctype>

#include "qz/base32/base32.h"
#include "qz/crypto/random.h"

namespace qz::qzd::admin {
namespace {

constexpr char kIssuer[] = "qzd";
// 20 bytes are 160 bits, which base32 writes as exactly 32 characters, with no padding to escape
// in the address.
constexpr size_t kTOTPSecretBytes = 20;
// 12 bytes are 96 bits, or 20 base32 characters before padding, enough for the 19 that
// AddDuoDevice keeps.
constexpr size_t kDuoIDBytes = 12;

// Percent-escapes everything but unreserved characters and "@".
std::string escapeLabel(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // As unsigned char each byte is a valid argument for isalnum and its high half a valid index
  // into kHex: "+" (0x2B) becomes "%2B".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// Takes the read-only transaction type, so it serves lambdas given to Read as well as those given
// to Transact.
Result<store::UserRecord> RequireUser(store::ReadTx& tx, std::string_view email) {
  QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByEmail(email));
  if (!user) return Fail("no user with the e-mail address " + std::string(email));
  return std::move(*user);
}

std::string OtpauthURL(std::string_view email, std::string_view secret) {
  return "otpauth://totp/" + std::string(kIssuer) + ":" + escapeLabel(email) +
         "?secret=" + base32::Encode(secret) + "&issuer=" + kIssuer + "&digits=6&period=30";
}

Result<std::string> EnableTOTP(store::Store& store, std::string_view email) {
  QZ_ASSIGN_OR_RETURN(Bytes secret, crypto::RandomBytes(kTOTPSecretBytes));
  std::string address;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    address = OtpauthURL(user.email, secret);
    // The 6 digits and 30 seconds must agree with those written out in OtpauthURL, or the app's
    // codes would not match the stored record.
    return tx.PutTOTP(store::TOTPRecord{user.uuid, secret, 6, 30, -1});
  }));
  return address;
}

bool IsDuoDecision(std::string_view decision) {
  return decision == store::kDuoAllow || decision == store::kDuoDeny || decision == store::kDuoNever;
}

Result<std::string> AddDuoDevice(store::Store& store, std::string_view email, const NewDuoDevice& device) {
  if (!IsDuoDecision(device.decision)) return Fail("the decision must be allow, deny or never");
  if (device.capabilities.empty()) return Fail("a Duo device needs at least one capability");
  // Catches a stray comma on the command line: "push,,phone" arrives here with an empty middle
  // entry.
  for (const auto& c : device.capabilities)
    if (c.empty()) return Fail("empty Duo capability");
  QZ_ASSIGN_OR_RETURN(Bytes random, crypto::RandomBytes(kDuoIDBytes));
  // Shaped like Duo's own device IDs: "D" and upper-case letters and digits.
  std::string id = "D" + base32::Encode(random).substr(0, 19);
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    return tx.InsertDuoDevice(
        store::DuoDeviceRecord{id, user.uuid, device.name, device.number, "phone", device.capabilities,
                               device.decision});
  }));
  return id;
}

Status SetDuoDecision(store::Store& store, std::string_view email, std::string_view deviceID,
                      std::string_view decision) {
  if (!IsDuoDecision(decision)) return Fail("the decision must be allow, deny or never");
  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    return tx.SetDuoDecision(user.uuid, deviceID, decision);
  });
}

}  // namespace qz::qzd::admin
