// Invitations: one-time links with which a person joins, as a new account's
// owner or a new user of an account, making their own secrets in their
// browser. The store keeps only the SHA-256 of an invitation's token, never
// the token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

// What an invitation brings in (the same words as the join messages').
inline constexpr char kInvitationAccount[] = "account";
inline constexpr char kInvitationUser[] = "user";

struct InvitationRecord {
  std::string id;           // what the operator names it by
  std::string tokenHash;    // SHA-256 of the token, lower-case hex
  std::string kind;         // kInvitationAccount or kInvitationUser
  std::string accountUUID;  // the account a user joins; empty for a new account
  std::string email;
  std::string name;
  bool admin = false;       // a user joins as an administrator
  uint32_t iterations = 0;  // the PBKDF2 count the person's records use
  int64_t createdAt = 0;
  int64_t expiresAt = 0;
  int64_t usedAt = 0;       // 0 until someone joined with it
  int64_t revokedAt = 0;    // 0 unless the operator revoked it
  std::string userUUID;     // who joined with it; empty until then
};

class InvitationReads {
 public:
  virtual ~InvitationReads() = default;

  // The invitation whose token has this hash; no value when there is none.
  virtual Result<std::optional<InvitationRecord>> FindInvitationByTokenHash(std::string_view tokenHash) = 0;
  // Every invitation, oldest first (those made in the same second by ID).
  virtual Result<std::vector<InvitationRecord>> ListInvitations() = 0;
};

class InvitationWrites {
 public:
  virtual ~InvitationWrites() = default;

  // Fails when an invitation has the ID or token hash already.
  virtual Status InsertInvitation(const InvitationRecord& invitation) = 0;
  // Marks the invitation used by the user at `time`, when it is neither
  // used nor revoked; whether it was.
  virtual Result<bool> UseInvitation(std::string_view id, std::string_view userUUID, int64_t time) = 0;
  // Revokes the invitation at `time`, when it is neither used nor revoked;
  // whether it was.
  virtual Result<bool> RevokeInvitation(std::string_view id, int64_t time) = 0;
};

}  // namespace qz::qzd::store
