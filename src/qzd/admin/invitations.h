// Invitations, as the server's operator makes and manages them: a one-time
// link with which a person joins (a new account's owner, or a new user of an
// account) by making their own secrets in their browser. The link carries
// the token after "#", so that no request line, log or proxy sees it; the
// store keeps only its SHA-256.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::admin {

// How long an invitation is valid unless the operator says otherwise.
inline constexpr int64_t kDefaultInvitationHours = 72;

struct NewInvitation {
  std::string kind;         // store::kInvitationAccount or kInvitationUser
  std::string accountUUID;  // a user's account
  std::string email;
  std::string name;
  bool admin = false;
  uint32_t iterations = 0;
  int64_t validSeconds = 0;
  std::string baseURL;      // where the server is reached: https://HOST[:PORT][/PATH]
};

struct Invited {
  std::string id;
  std::string link;  // BASE/join/#TOKEN, shown once
  int64_t expiresAt = 0;
  std::string ownersGroupUUID;  // for an administrator: the group an owner adds them to
};

// Stores a new invitation and gives its link. Refuses an e-mail address
// that a user has or had, an unknown account, and a base that is not an
// http or https address without query or fragment.
Result<Invited> Invite(store::Store& store, const NewInvitation& invitation, int64_t now);

// Every invitation, oldest first.
Result<std::vector<store::InvitationRecord>> ListInvitations(store::Store& store);

// Revokes an invitation that is neither used nor revoked yet.
Status RevokeInvitation(store::Store& store, std::string_view id, int64_t now);

// What the invitation is now: "used", "revoked", "expired" or "open".
std::string_view InvitationState(const store::InvitationRecord& invitation, int64_t now);

}  // namespace qz::qzd::admin
