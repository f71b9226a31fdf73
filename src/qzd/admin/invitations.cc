/*
 * Creates, lists and revokes the invitations with which people join. Invite checks its input,
 * draws a random token and stores a record with only the token's hash, so the returned link is the
 * one place where the token itself appears. The checks that depend on stored data run in the same
 * transaction as the insert. InvitationState derives the state from the record's times and the
 * caller's clock, so nothing needs to be written when an invitation expires.
 */
#include "qzd/admin/invitations.h"

#include "qz/base64/base64.h"
#include "qz/crypto/random.h"
#include "qz/uuid/uuid.h"
#include "qzd/admin/provisioning.h"
#include "qzd/api/handlers.h"

namespace qz::qzd::admin {
namespace {

constexpr size_t kTokenBytes = 32;

// The base without a trailing "/": an http or https address with a host,
// and nothing after its path, since the link adds "/join/#TOKEN".
Result<std::string> linkBase(std::string_view url) {
  std::string_view rest = url;
  if (rest.starts_with("https://")) rest.remove_prefix(8);
  else if (rest.starts_with("http://")) rest.remove_prefix(7);
  else return Fail("--url must start with https:// (or http://)");
  // Refuses an empty host, which also means that the trimming of slashes below stops at the host
  // and never reaches the scheme.
  if (rest.empty() || rest.front() == '/') return Fail("--url has no host");
  // As unsigned char, bytes from 0x80 up are large values and pass; as a signed char they could be
  // negative and be taken for control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f || c == '?' || c == '#' || c == '"' || c == '<' || c == '>' || c == '\\')
      return Fail("--url must be a plain address without query or fragment");
  std::string base(url);
  while (base.ends_with('/')) base.pop_back();
  return base;
}

// Refuses former addresses as well as current ones, since an alias still leads to the user who had
// the address.
Status requireUnusedEmail(store::ReadTx& tx, std::string_view email) {
  QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByEmail(email));
  if (user) return Fail("the e-mail address " + std::string(email) + " is already in use");
  QZ_ASSIGN_OR_RETURN(auto alias, tx.FindEmailAlias(email));
  if (alias) return Fail("the e-mail address " + std::string(email) + " belonged to another user");
  return {};
}

}  // namespace

Result<Invited> Invite(store::Store& store, const NewInvitation& input, int64_t now) {
  QZ_RETURN_IF_ERROR(ValidateEmail(input.email));
  QZ_ASSIGN_OR_RETURN(std::string base, linkBase(input.baseURL));
  if (input.validSeconds <= 0) return Fail("an invitation must be valid for some time");
  // The name is shown on the sign-up page and becomes the person's.
  if (input.name.size() > 256) return Fail("the name is longer than 256 bytes");
  for (unsigned char c : input.name)
    if (c < 0x20 || c == 0x7f) return Fail("the name contains control characters");
  // The upper bound is the largest signed 32-bit value, although the field itself is unsigned and
  // could hold more.
  if (input.iterations == 0 || input.iterations > 0x7FFFFFFF)
    return Fail("iterations must be between 1 and 2147483647");

  QZ_ASSIGN_OR_RETURN(Bytes random, crypto::RandomBytes(kTokenBytes));
  const std::string token = base64::RawURLEncode(random);
  store::InvitationRecord record;
  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  record.id = id.Short();
  record.tokenHash = api::InvitationTokenHash(token);
  record.kind = input.kind;
  record.accountUUID = input.accountUUID;
  record.email = input.email;
  record.name = input.name;
  record.admin = input.admin;
  record.iterations = input.iterations;
  record.createdAt = now;
  // With now at 1000 and 60 valid seconds this is 1060, and InvitationState already answers
  // "expired" at 1060 itself.
  record.expiresAt = now + input.validSeconds;
  std::string ownersGroupUUID;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    if (input.kind == store::kInvitationUser) {
      QZ_ASSIGN_OR_RETURN(auto account, tx.FindAccount(input.accountUUID));
      if (!account) return Fail("no account " + input.accountUUID);
    }
    if (input.admin) {
      QZ_ASSIGN_OR_RETURN(auto owners, tx.FindGroupByType(input.accountUUID, store::kGroupTypeOwners));
      if (!owners) return Fail("the account has no owners group");
      ownersGroupUUID = owners->uuid;
    }
    // Checked in the transaction that inserts, so that the answer and the new record belong to the
    // same state of the store.
    QZ_RETURN_IF_ERROR(requireUnusedEmail(tx, input.email));
    return tx.InsertInvitation(record);
  }));
  return Invited{record.id, base + "/join/#" + token, record.expiresAt, ownersGroupUUID};
}

Result<std::vector<store::InvitationRecord>> ListInvitations(store::Store& store) {
  std::vector<store::InvitationRecord> invitations;
  QZ_RETURN_IF_ERROR(store.Read([&](store::ReadTx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(invitations, tx.ListInvitations());
    return {};
  }));
  return invitations;
}

Status RevokeInvitation(store::Store& store, std::string_view id, int64_t now) {
  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(bool revoked, tx.RevokeInvitation(id, now));
    // One message covers an unknown id and an invitation that is already used or revoked.
    if (!revoked) return Fail("no open invitation " + std::string(id));
    return {};
  });
}

std::string_view InvitationState(const store::InvitationRecord& invitation, int64_t now) {
  // The order decides when several apply: a used invitation stays "used" after its expiry time,
  // and a revoked one stays "revoked".
  if (invitation.usedAt != 0) return "used";
  if (invitation.revokedAt != 0) return "revoked";
  if (now >= invitation.expiresAt) return "expired";
  return "open";
}

}  // namespace qz::qzd::admin
