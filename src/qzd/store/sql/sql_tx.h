// The store's operations written once in SQL, over a connection of any
// engine, inside a transaction that the engine's store began. Every
// statement binds its values as parameters, and rows are read by column
// name. Live secrets are sealed with the key file as they are written and
// opened as they are read (secrets.h). The definitions are split by group:
// sql_tx_<group>.cc.
#pragma once

#include "qzd/store/secrets_key.h"
#include "qzd/store/sql/connection.h"
#include "qzd/store/store.h"

namespace qz::qzd::store::sql {

// Keeps no data of its own between calls: operations see each other's work through the open
// transaction, and their effects last only if the engine's store commits it. Deletions lean on the
// schema's cascades, so which rows go with a deleted one is decided in schema.cc as much as in the
// definitions.
class SQLTx final : public Tx {
 public:
  // Both arguments are kept as references, so the connection and the key must outlive this object.
  SQLTx(Connection& connection, const SecretsKey& secrets) : db_(connection), secrets_(secrets) {}

  // Settings
  Result<std::optional<Bytes>> GetSetting(std::string_view key) override;
  // Takes the value in the clear and seals it; a caller that sealed it first would store it sealed
  // twice.
  Status PutSetting(std::string_view key, std::string_view value) override;

  // Accounts and users
  Result<std::optional<AccountRecord>> FindAccount(std::string_view uuid) override;
  Result<std::vector<AccountRecord>> ListAccounts() override;
  // Addresses are matched by their ASCII lower-case key, which is unique, so "Ann@x" and "ann@x"
  // name the same user.
  Result<std::optional<UserRecord>> FindUserByEmail(std::string_view email) override;
  Result<std::optional<UserRecord>> FindUserByUUID(std::string_view uuid) override;
  Result<std::vector<UserRecord>> ListUsers(std::string_view accountUUID) override;
  Result<std::optional<std::string>> FindEmailAlias(std::string_view email) override;
  Result<std::vector<KeySetRecord>> ListKeySets(std::string_view ownerUUID) override;
  Status InsertAccount(const AccountRecord& account) override;
  Status InsertUser(const UserRecord& user) override;
  Status UpdateUser(const UserRecord& user) override;
  // The schema's cascades take the user's key sets, aliases, memberships, one-time-password secret
  // and Duo devices. They don't reach vault access, devices, sessions or failure counters, whose
  // owner columns have no foreign key.
  Status DeleteUser(std::string_view uuid) override;
  // The old address is the table's primary key, so an alias leads to one user at most, while a
  // user may have several.
  Status PutEmailAlias(std::string_view oldEmail, std::string_view userUUID) override;
  Status DeleteEmailAlias(std::string_view email) override;
  Status InsertKeySet(const KeySetRecord& keySet) override;
  Status UpdateKeySet(const KeySetRecord& keySet) override;
  // Needs both UUIDs because a key set's UUID is unique only within its owner.
  Status DeleteKeySet(std::string_view ownerUUID, std::string_view uuid) override;

  // Groups
  Result<std::optional<GroupRecord>> FindGroup(std::string_view uuid) override;
  Result<std::optional<GroupRecord>> FindGroupByType(std::string_view accountUUID,
                                                     std::string_view type) override;
  Result<std::vector<GroupRecord>> ListGroups(std::string_view accountUUID) override;
  Result<std::vector<MembershipRecord>> ListMemberships(std::string_view memberUUID) override;
  Result<std::vector<MembershipRecord>> ListGroupMembers(std::string_view groupUUID) override;
  Status InsertGroup(const GroupRecord& group) override;
  // The group and the user must both exist already, and the schema refuses a second membership for
  // the same pair.
  Status InsertMembership(const MembershipRecord& membership) override;
  Status DeleteMembership(std::string_view groupUUID, std::string_view memberUUID) override;
  // Memberships cascade with the group, but its vault access entries do not: accessor_uuid may
  // name a user or a group and so has no foreign key.
  Status DeleteGroup(std::string_view uuid) override;

  // Vaults
  Result<std::optional<VaultRecord>> FindVault(std::string_view uuid) override;
  Result<std::vector<VaultRecord>> ListVaults(std::string_view accountUUID) override;
  Result<std::vector<VaultAccessRecord>> ListVaultAccess(std::string_view vaultUUID) override;
  // Looks from the accessor's side, which the index on accessor type and UUID serves; the table's
  // own unique key starts with the vault and would not help.
  Result<std::vector<VaultAccessRecord>> ListVaultAccessOf(std::string_view accessorType,
                                                          std::string_view accessorUUID) override;
  Result<int64_t> CountVaultAccessOf(std::string_view accessorType, std::string_view accessorUUID) override;
  // Several paths can lead to one vault: the user's own entry and those of the groups the user
  // belongs to.
  Result<std::vector<VaultRecord>> ListVaultsReachedBy(std::string_view accountUUID,
                                                       std::string_view userUUID) override;
  Status InsertVault(const VaultRecord& vault) override;
  Status InsertVaultAccess(const VaultAccessRecord& access) override;
  // Access entries and items cascade with the vault, and the items' file references with them. The
  // files' rows belong to the account and stay.
  Status DeleteVault(std::string_view uuid) override;
  Status DeleteVaultAccess(std::string_view vaultUUID, std::string_view accessorType,
                           std::string_view accessorUUID) override;
  Status DeleteVaultAccessOf(std::string_view accessorType, std::string_view accessorUUID) override;
  Status UpdateVault(const VaultRecord& vault) override;

  // Items
  Result<std::vector<ItemRecord>> ListItemOverviews(std::string_view vaultUUID) override;
  // The vault is part of the name, since two vaults may hold items with the same UUID.
  Result<std::optional<ItemRecord>> FindItem(std::string_view vaultUUID, std::string_view uuid) override;
  Status InsertItem(const ItemRecord& item) override;
  Status UpdateItem(const ItemRecord& item) override;

  // Sign-in
  Result<std::optional<SessionRecord>> FindSession(std::string_view id) override;
  Result<std::vector<SessionRecord>> ListActiveSessions(std::string_view userUUID) override;
  Result<int64_t> CountActiveSessions() override;
  Result<std::optional<DeviceRecord>> FindDevice(std::string_view owner, std::string_view uuid) override;
  Result<std::vector<DeviceRecord>> ListDevices(std::string_view owner) override;
  Result<std::optional<TOTPRecord>> FindTOTP(std::string_view userUUID) override;
  Result<std::vector<DuoDeviceRecord>> ListDuoDevices(std::string_view userUUID) override;
  Result<std::optional<DuoTransactionRecord>> FindDuoTransaction(std::string_view txid) override;
  Result<SigninFailureTally> TallySigninFailures(std::string_view owner, std::string_view source,
                                                 int64_t since) override;
  Status InsertSession(const SessionRecord& session) override;
  Status UpdateSession(const SessionRecord& session) override;
  // A session has an empty key until its SRP exchange, which is why the sealing pass in secrets.cc
  // skips empty values.
  Result<bool> SetSessionKey(std::string_view id, const Bytes& key, int64_t time) override;
  Status EndSession(std::string_view id) override;
  Result<std::optional<int64_t>> NewestSessionRequest(std::string_view sessionID) override;
  Result<bool> HasSessionRequest(std::string_view sessionID, int64_t requestID, std::string_view fingerprint) override;
  // The fingerprint is part of the primary key, so request 5 with two different fingerprints makes
  // two rows.
  Result<bool> RecordSessionRequest(std::string_view sessionID, int64_t requestID,
                                    std::string_view fingerprint) override;
  // Keeps the table of requests from growing for as long as a session lives; recorded bodies are
  // not trimmed this way.
  Status ForgetSessionRequestsBefore(std::string_view sessionID, int64_t requestID) override;
  Result<bool> HasSessionBody(std::string_view sessionID, std::string_view fingerprint) override;
  // The row carries no request ID, so the same body sent under a new ID is still recognized.
  Result<bool> RecordSessionBody(std::string_view sessionID, std::string_view fingerprint) override;
  Status TouchSession(std::string_view id, int64_t time) override;
  Result<int> EndSessionsOfDevice(std::string_view owner, std::string_view deviceUUID) override;
  Result<int> EndSessionsOfUser(std::string_view userUUID, std::string_view keptSessionID) override;
  // Deleting a session's row cascades to its recorded requests, its bodies and its Duo
  // transactions.
  Status DeleteSessionsIdleSince(int64_t time) override;
  Status PutDevice(const DeviceRecord& device) override;
  Status ForgetPendingDevicesSeenBefore(int64_t time) override;
  Status SetDeviceState(std::string_view owner, std::string_view uuid, std::string_view state,
                        int64_t time) override;
  Status PutTOTP(const TOTPRecord& totp) override;
  Status SetTOTPLastStep(std::string_view userUUID, int64_t step) override;
  Status InsertDuoDevice(const DuoDeviceRecord& device) override;
  Status SetDuoDecision(std::string_view userUUID, std::string_view deviceID,
                        std::string_view decision) override;
  Status InsertDuoTransaction(const DuoTransactionRecord& tx) override;
  // Nothing makes these rows unique, so two failures in the same second count as two.
  Status AddSigninFailure(std::string_view owner, std::string_view source, int64_t time) override;
  Status ClearSigninFailures(std::string_view owner, std::string_view source) override;
  Result<int> ClearAllSigninFailures(std::string_view owner) override;
  Status DeleteSigninFailuresBefore(int64_t time) override;
  Status DeleteSigninStateOf(std::string_view owner) override;

  // Files
  Result<std::optional<FileRecord>> FindFile(std::string_view accountUUID, std::string_view id) override;
  Result<uint64_t> AccountFileBytes(std::string_view accountUUID) override;
  Result<std::pair<uint64_t, uint64_t>> CountFiles() override;
  Result<std::vector<FileRecord>> ListUnreferencedFiles(int64_t uploadedBy, int limit) override;
  Result<std::optional<Bytes>> FindFileChunk(std::string_view id, int64_t index) override;
  // The account must exist already. The signing key is sealed as text, so its column holds
  // base64url.
  Status InsertFile(const FileRecord& file) override;
  // May come before InsertFile, since the foreign key is checked at commit; without the file's row
  // by then, the commit fails. Chunks count from 0, and the primary key refuses a second chunk
  // with the same index.
  Status InsertFileChunk(std::string_view id, int64_t index, std::string_view bytes) override;
  // The item's row and the files' rows must exist first: unlike that of the chunks, these foreign
  // keys are not deferred.
  Status SetItemFileReferences(std::string_view vaultUUID, std::string_view itemUUID,
                               const std::vector<std::string>& fileIDs) override;
  // File references don't cascade from files, so the schema itself refuses to delete a file that
  // an item still refers to. Chunks in the database go with the row.
  Result<bool> DeleteUnreferencedFile(std::string_view id) override;

  // Audit events
  Result<std::vector<AuditEventRecord>> ListAuditEvents(std::string_view accountUUID) override;
  // All accounts share one eid sequence, so an account's events may have gaps: if A, B, A write in
  // turn, A may hold 1 and 3. Page by the last eid seen, not by counting.
  Result<std::vector<AuditEventRecord>> ListAuditEventsBefore(std::string_view accountUUID, int64_t eid,
                                                              int limit) override;
  Result<std::vector<AuditEventRecord>> ListAuditEventsAfter(std::string_view accountUUID, int64_t eid,
                                                             int limit) override;
  Result<int64_t> InsertAuditEvent(const AuditEventRecord& event) override;

  // Invitations
  Result<std::optional<InvitationRecord>> FindInvitationByTokenHash(std::string_view tokenHash) override;
  Result<std::vector<InvitationRecord>> ListInvitations() override;
  // The record carries the token's hash and not the token, so the token can't be recovered from
  // the database later.
  Status InsertInvitation(const InvitationRecord& invitation) override;
  Result<bool> UseInvitation(std::string_view id, std::string_view userUUID, int64_t time) override;
  // The row is kept after revocation, so it still appears in ListInvitations.
  Result<bool> RevokeInvitation(std::string_view id, int64_t time) override;

 private:
  Connection& db_;
  const SecretsKey& secrets_;
};

}  // namespace qz::qzd::store::sql
