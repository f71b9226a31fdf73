/*
 * Builds, sends, fetches and deletes groups. A new group is put together on the client: its key
 * set is generated here and encrypted twice, once for its creator and once for the recovery group,
 * and only those encrypted copies and the public key go into the record. CreateGroup then encrypts
 * that record with the session's key before posting it. The steps depend on each other, since the
 * creator's copy needs the user's opened primary key set and the recovery copy needs a key that is
 * fetched separately.
 */
#include "qz/client/account/groups.h"

#include "qz/client/account/account_info.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/crypto/jwk/pub_key_msg.h"
#include "qz/json/time.h"
#include "qz/json/writer.h"
#include "qz/protocol/key_set.h"
#include "qz/uuid/uuid.h"

namespace qz::client::account {

protocol::GroupMembership NewMembership(std::string_view groupUUID, std::string_view memberUUID,
                                       std::string_view role, protocol::EncryptedKeySet keyset) {
  protocol::GroupMembership membership;
  membership.GroupUUID = std::string(groupUUID);
  membership.MemberUUID = std::string(memberUUID);
  membership.CreatedAt = json::Time::Now();
  membership.UpdatedAt = json::Time::Now();
  membership.State = protocol::kMembershipActive;
  membership.Role = std::string(role);
  // The key set is taken by value and moved in, so a caller that passes it with std::move must not
  // use its own variable afterwards.
  membership.Keyset = std::move(keyset);
  return membership;
}

Result<protocol::Group> GetGroup(const log::QZLogger& logger, const session::QzSession& session,
                                 std::string_view groupUUID, protocol::GroupAttrs attrs) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, api::HttpMethod::kGet, url.Group(groupUUID, attrs), std::nullopt));
  return api::EncryptedRequest<protocol::Group>(logger, session, request);
}

Result<protocol::Group> NewGroup(const log::QZLogger& logger, const session::QzSession& session,
                                 std::string_view name, std::string_view description) {
  QZ_ASSIGN_OR_RETURN(DecryptedKeySets keySets, GetKeySets(logger, session));
  // The primary set may be absent without GetKeySets failing, so it must be tested before its key
  // pair is dereferenced below.
  if (!keySets.Primary) return Fail(kNoMasterKeySet);
  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  QZ_ASSIGN_OR_RETURN(crypto::KeySet groupKeys, crypto::NewRandomKeySet());
  // Encrypting with the creator's own primary key pair lets the signed-in user open the group's
  // key set later from the membership.
  QZ_ASSIGN_OR_RETURN(protocol::EncryptedKeySet creatorCopy,
                      protocol::EncryptKeySetWithKeyPair(groupKeys, keySets.Primary->KeyPair));

  protocol::Group group;
  // The group's UUID is chosen here and not by the server; it must be set before the membership
  // below, which copies it.
  group.UUID = id.Short();
  group.Name = std::string(name);
  group.Type = protocol::kGroupTypeUser;
  group.Desc = std::string(description);
  group.CreatedAt = json::Time::Now();
  group.UpdatedAt = json::Time::Now();
  group.PubKey = crypto::jwk::PubKeyMsgFromPubKey(groupKeys.KeyPair.PublicKey());

  // One request brings both parts needed below: the groups, to find the recovery group, and the
  // signed-in user, to become administrator.
  QZ_ASSIGN_OR_RETURN(auto account,
                      GetAccountInfo(logger, session, {protocol::AccountAttr::kGroups, protocol::AccountAttr::kMe}));
  QZ_ASSIGN_OR_RETURN(protocol::User me, Me(account));
  group.Memberships.push_back(NewMembership(group.UUID, me.UUID, protocol::kRoleAdministrator, std::move(creatorCopy)));

  const protocol::Group* recovery = FindGroupByType(account, protocol::kGroupTypeRecovery);
  if (!recovery) return Fail(kNoRecoveryKey);
  // The account's list serves only to learn the recovery group's UUID; its public key is requested
  // on its own, and the check after this covers a reply without one.
  QZ_ASSIGN_OR_RETURN(protocol::Group withKey,
                      GetGroup(logger, session, recovery->UUID, protocol::GroupAttrs::kPubKey));
  if (!withKey.PubKey) return Fail(kNoRecoveryKey);
  QZ_ASSIGN_OR_RETURN(crypto::jwk::PubKey recoveryKey, withKey.PubKey->Key());
  // Only the recovery group's public key is needed to make this copy, so the creator does not have
  // to be a member of that group.
  QZ_ASSIGN_OR_RETURN(group.RecoverableGroupKeyset, protocol::EncryptKeySetWithPubKey(groupKeys, recoveryKey));
  return group;
}

Result<protocol::Group> CreateGroup(const log::QZLogger& logger, const session::QzSession& session,
                                    std::string_view name, std::string_view description) {
  QZ_ASSIGN_OR_RETURN(protocol::Group group, NewGroup(logger, session, name, description));
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage sealed, session.EncryptionKey().Encrypt(json::Encode(group)));
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, api::HttpMethod::kPost, url.CreateGroup(), json::Encode(sealed)));
  // The reply's content is not used, only its success; the caller receives the group as it was
  // built here.
  QZ_RETURN_IF_ERROR(api::EncryptedRequest(logger, session, request));
  return group;
}

Status DeleteGroup(const log::QZLogger& logger, const session::QzSession& session, const protocol::Group& group) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, api::HttpMethod::kDelete, url.DeleteGroup(group.UUID), std::nullopt));
  return api::EncryptedRequest(logger, session, request);
}

}  // namespace qz::client::account
