/*
 * Builds, sends and withdraws group memberships. To add a user, the group's key set is opened with
 * the acting user's keys, encrypted to the new member and placed in a membership, which is then
 * encrypted as a whole with the session's key and sent. A removal opens no keys and sends no body.
 * Both check the user's loaded memberships before making any request.
 */
#include "qz/client/access/group_membership.h"

#include <string>

#include "qz/client/account/groups.h"
#include "qz/client/account/users.h"
#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/json/record.h"
#include "qz/json/writer.h"

namespace qz::client::access {
namespace {

// The acting user's copy of the group's key set: the last of its
// memberships of the group.
const protocol::GroupMembership* ownMembership(const protocol::User& actingUser, std::string_view groupUUID) {
  // Keeps overwriting the match, so the last one wins. The pointer refers to an element of
  // actingUser.Memberships and must not outlive it; null means no membership.
  const protocol::GroupMembership* found = nullptr;
  for (const auto& m : actingUser.Memberships)
    if (m.GroupUUID == groupUUID) found = &m;
  return found;
}

}  // namespace

// Works on its arguments and sends nothing itself. The user's key, the primary set and the acting
// user's membership are all checked before the first decryption.
Result<protocol::GroupMembership> NewGroupMembership(const account::DecryptedKeySets& keySets,
                                                     const protocol::User& actingUser, const protocol::User& user,
                                                     const protocol::Group& group) {
  QZ_ASSIGN_OR_RETURN(crypto::jwk::PubKey key, account::PublicKeyOf(user));
  if (!keySets.Primary) return Fail(account::kNoMasterKeySet);
  const protocol::GroupMembership* own = ownMembership(actingUser, group.UUID);
  if (!own) return Fail("You are not a member of the group " + group.Name + ", so you cannot share its keys.");
  // The acting user's copy is encrypted to a key pair, and the primary key set holds the one tried
  // here.
  auto groupKeys = own->Keyset.DecryptWithKeyPairKey(keySets.Primary->KeyPair);
  if (!groupKeys)
    return Fail("Unable to open your key set of the group " + group.Name + ": " + groupKeys.error().Text());

  QZ_ASSIGN_OR_RETURN(protocol::EncryptedKeySet copy, protocol::EncryptKeySetWithPubKey(*groupKeys, key));
  // The role is fixed to kRoleMember, whatever role the acting user has in the group.
  return account::NewMembership(group.UUID, user.UUID, protocol::kRoleMember, std::move(copy));
}

Result<protocol::GroupMembership> AddMemberToGroup(const log::QZLogger& logger, const session::QzSession& session,
                                                   const protocol::User& actingUser, const protocol::User& user,
                                                   const protocol::Group& group) {
  // Relies on the memberships loaded with the user, and comes first so that no key sets are
  // fetched in vain.
  if (account::BelongsToGroup(user, group.UUID))
    return Fail(user.Email + " already belongs to the group " + group.Name);
  QZ_ASSIGN_OR_RETURN(account::DecryptedKeySets keySets, account::GetKeySets(logger, session));
  QZ_ASSIGN_OR_RETURN(protocol::GroupMembership membership, NewGroupMembership(keySets, actingUser, user, group));
  // A failure to compute the fingerprint ends the call here, before the request is built.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::Fingerprint fingerprint, user.PubKey.Fingerprint());
  logger.LogInfo("Group " + group.UUID + " encrypted to " + user.UUID + " using " + fingerprint.legible);

  std::vector<protocol::GroupMembership> body{membership};
  // There are two layers of JSON: the list of one membership is encoded and encrypted, and the
  // resulting message is encoded again as the request body. This encryption is separate from that
  // of the key set inside the membership.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage sealed, session.EncryptionKey().Encrypt(json::Encode(body)));
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, api::HttpMethod::kPatch,
                                                     url.AddMemberToGroup(group.UUID), json::Encode(sealed)));
  // Only success or failure is taken from the answer; the membership returned is the one built
  // here.
  QZ_RETURN_IF_ERROR(api::EncryptedRequest(logger, session, request));
  return membership;
}

Status RemoveMemberFromGroup(const log::QZLogger& logger, const session::QzSession& session,
                             const protocol::User& user, std::string_view groupUUID) {
  if (!account::BelongsToGroup(user, groupUUID))
    return Fail(user.Email + " is not a member of group " + std::string(groupUUID));
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  // Group and user are both named in the URL, so the body is nullopt.
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, api::HttpMethod::kDelete,
                                                     url.RemoveMemberFromGroup(groupUUID, user.UUID), std::nullopt));
  return api::EncryptedRequest(logger, session, request);
}

}  // namespace qz::client::access
