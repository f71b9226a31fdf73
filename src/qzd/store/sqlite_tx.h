// The store's operations over one SQLite connection inside a transaction
// that SqliteStore opened. Every statement binds its values as parameters.
#pragma once

#include "qzd/store/sqlite_connection.h"
#include "qzd/store/store.h"

namespace qz::qzd::store {

// Works on the connection it is given without starting or ending a transaction:
// SqliteStore::Transact begins before constructing it and commits or rolls back after it is gone,
// so changes made through one object take effect together or not at all. Foreign keys are checked
// as each statement runs, which sets the order of inserts: account, then user, then the rows that
// refer to the user.
class SqliteTx final : public Tx {
 public:
  explicit SqliteTx(Connection& connection) : db_(connection) {}

  Result<std::optional<Bytes>> GetSetting(std::string_view key) override;
  Status PutSetting(std::string_view key, std::string_view value) override;

  Status InsertAccount(const AccountRecord& account) override;
  Result<std::optional<AccountRecord>> FindAccount(std::string_view uuid) override;

  Status InsertUser(const UserRecord& user) override;
  Result<std::optional<UserRecord>> FindUserByEmail(std::string_view email) override;
  Result<std::optional<UserRecord>> FindUserByUUID(std::string_view uuid) override;
  Status UpdateUser(const UserRecord& user) override;
  // An address can be an alias of one user at a time, as email_key is the primary key of
  // email_aliases.
  Status PutEmailAlias(std::string_view oldEmail, std::string_view userUUID) override;
  Status DeleteEmailAlias(std::string_view email) override;
  Result<std::optional<std::string>> FindEmailAlias(std::string_view email) override;

  // A key set's uuid is unique per owner, not across the table, so two owners may hold the same
  // one.
  Status InsertKeySet(const KeySetRecord& keySet) override;
  Status UpdateKeySet(const KeySetRecord& keySet) override;
  Result<std::vector<KeySetRecord>> ListKeySets(std::string_view ownerUUID) override;

  Status InsertVault(const VaultRecord& vault) override;
  // The vault must exist first, but accessor_uuid has no foreign key, so the schema does not check
  // it.
  Status InsertVaultAccess(const VaultAccessRecord& access) override;
  Result<std::vector<VaultAccessRecord>> ListVaultAccess(std::string_view vaultUUID) override;
  Result<std::vector<VaultRecord>> ListVaults(std::string_view accountUUID) override;

  Status InsertGroup(const GroupRecord& group) override;
  Result<std::optional<GroupRecord>> FindGroupByType(std::string_view accountUUID,
                                                     std::string_view type) override;
  Status InsertMembership(const MembershipRecord& membership) override;
  Result<std::vector<MembershipRecord>> ListMemberships(std::string_view memberUUID) override;

  Status InsertSession(const SessionRecord& session) override;
  Result<std::optional<SessionRecord>> FindSession(std::string_view id) override;
  Status UpdateSession(const SessionRecord& session) override;
  Result<int> EndSessionsOfDevice(std::string_view owner, std::string_view deviceUUID) override;
  // Deleting a session also deletes its duo_transactions rows through ON DELETE CASCADE.
  Status DeleteSessionsIdleSince(int64_t time) override;

  Status PutDevice(const DeviceRecord& device) override;
  Result<std::optional<DeviceRecord>> FindDevice(std::string_view owner, std::string_view uuid) override;
  Result<std::vector<DeviceRecord>> ListDevices(std::string_view owner) override;
  Status SetDeviceState(std::string_view owner, std::string_view uuid, std::string_view state,
                        int64_t time) override;

  // user_uuid is the primary key of totp_secrets, so a user has at most one secret.
  Status PutTotp(const TotpRecord& totp) override;
  Result<std::optional<TotpRecord>> FindTotp(std::string_view userUUID) override;
  Status SetTotpLastStep(std::string_view userUUID, int64_t step) override;

  Status InsertDuoDevice(const DuoDeviceRecord& device) override;
  Result<std::vector<DuoDeviceRecord>> ListDuoDevices(std::string_view userUUID) override;
  Status SetDuoDecision(std::string_view userUUID, std::string_view deviceID,
                        std::string_view decision) override;
  Status InsertDuoTransaction(const DuoTransactionRecord& tx) override;
  Result<std::optional<DuoTransactionRecord>> FindDuoTransaction(std::string_view txid) override;

  // The owner column has no foreign key, so failures can be stored for decoy owners, which have no
  // users row.
  Status AddSigninFailure(std::string_view owner, int64_t time) override;
  Result<int> CountSigninFailures(std::string_view owner, int64_t since) override;
  Status ClearSigninFailures(std::string_view owner) override;

  // eid is AUTOINCREMENT, so a number is not given out again after its row is deleted.
  Result<int64_t> InsertAuditEvent(const AuditEventRecord& event) override;
  Result<std::vector<AuditEventRecord>> ListAuditEvents(std::string_view accountUUID) override;

 private:
  // Fails with `notFound` when the last statement changed no row.
  Status expectChange(std::string_view notFound);

  // Borrowed; the connection must outlive this object.
  Connection& db_;
};

}  // namespace qz::qzd::store
