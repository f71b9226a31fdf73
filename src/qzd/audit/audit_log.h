// The account's audit log: every change to an account leaves one event,
// recorded here and nowhere else, in the transaction that makes the change
// (so a change that is rolled back leaves no event either).
#pragma once

#include <cstdint>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::audit {

// What was done.
inline constexpr char kCreate[] = "create";
inline constexpr char kDelete[] = "delete";
inline constexpr char kSignin[] = "signin";
inline constexpr char kSignout[] = "signout";
// A sign-in from the device (the object) failed: the auxiliary information
// says why ("password", "second-factor") and from which address.
inline constexpr char kSigninFailure[] = "signin-failure";
// The failures made the device's source wait: the auxiliary information
// says how long ("60 seconds from ADDRESS").
inline constexpr char kLockout[] = "lockout";
inline constexpr char kRegister[] = "register";
inline constexpr char kReauthorize[] = "reauthorize";
inline constexpr char kRemove[] = "remove";
inline constexpr char kSuspend[] = "suspend";
inline constexpr char kReactivate[] = "reactivate";
inline constexpr char kChangeEmail[] = "change-email";
// A user set a new master password (the secret key stays).
inline constexpr char kChangePassword[] = "change-password";
// The server's operator let a user whose failed sign-ins made it wait sign
// in again at once.
inline constexpr char kUnlock[] = "unlock";
inline constexpr char kUpdate[] = "update";
inline constexpr char kTrash[] = "trash";
inline constexpr char kRestore[] = "restore";
// A vault access entry given or taken: the accessor's type is the
// auxiliary information, its UUID the auxiliary UUID.
inline constexpr char kGrant[] = "grant";
inline constexpr char kRevoke[] = "revoke";
// A user joins or leaves a group: the group's name is the auxiliary
// information, the member the auxiliary UUID.
inline constexpr char kAddMember[] = "add-member";
inline constexpr char kRemoveMember[] = "remove-member";

// What it was done to.
inline constexpr char kAccount[] = "account";
inline constexpr char kUser[] = "user";
inline constexpr char kGroup[] = "group";
inline constexpr char kDevice[] = "device";
inline constexpr char kFile[] = "file";
inline constexpr char kVault[] = "vault";
inline constexpr char kItem[] = "item";  // its vault is the auxiliary UUID

struct Event {
  std::string_view action;
  std::string_view objectType;
  std::string_view objectUUID;
  std::string_view auxInfo = {};
  std::string_view auxUUID = {};
};

// The actor of the changes the server's operator makes with the admin
// verbs: no user of the account.
inline constexpr std::string_view kOperator = "";

// Adds the event to the account's log, done by `actorUUID` at `time`.
Status Record(store::Tx& tx, std::string_view accountUUID, std::string_view actorUUID, int64_t time,
              const Event& event);

}  // namespace qz::qzd::audit
