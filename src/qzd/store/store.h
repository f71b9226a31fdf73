// Where every piece of qzd's state lives, sessions included, so that request
// handlers stay stateless and several qzd processes can share one database.
// All work happens inside a transaction: one per request or admin verb.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/account_records.h"
#include "qzd/store/audit_event_record.h"
#include "qzd/store/key_records.h"
#include "qzd/store/signin_records.h"

namespace qz::qzd::store {

// The operations available inside one transaction. "Find" operations give
// no value when nothing matches; every failure is a store error.
class Tx {
 public:
  virtual ~Tx() = default;

  // Server-wide settings (such as the decoy secret), as bytes.
  virtual Result<std::optional<Bytes>> GetSetting(std::string_view key) = 0;
  virtual Status PutSetting(std::string_view key, std::string_view value) = 0;

  virtual Status InsertAccount(const AccountRecord& account) = 0;
  virtual Result<std::optional<AccountRecord>> FindAccount(std::string_view uuid) = 0;

  virtual Status InsertUser(const UserRecord& user) = 0;
  // E-mail addresses match without regard to ASCII case.
  virtual Result<std::optional<UserRecord>> FindUserByEmail(std::string_view email) = 0;
  virtual Result<std::optional<UserRecord>> FindUserByUUID(std::string_view uuid) = 0;
  // Replaces e-mail, verifier, updated and last-auth times of the user.
  virtual Status UpdateUser(const UserRecord& user) = 0;
  // An e-mail address a user had before; lookups with it are redirected.
  virtual Status PutEmailAlias(std::string_view oldEmail, std::string_view userUUID) = 0;
  virtual Status DeleteEmailAlias(std::string_view email) = 0;
  virtual Result<std::optional<std::string>> FindEmailAlias(std::string_view email) = 0;

  virtual Status InsertKeySet(const KeySetRecord& keySet) = 0;
  // Replaces the encrypted parts of one user's copy of a key set.
  virtual Status UpdateKeySet(const KeySetRecord& keySet) = 0;
  // A user's key sets in the order they were stored (the primary set first).
  virtual Result<std::vector<KeySetRecord>> ListKeySets(std::string_view ownerUUID) = 0;

  virtual Status InsertVault(const VaultRecord& vault) = 0;
  virtual Status InsertVaultAccess(const VaultAccessRecord& access) = 0;
  virtual Result<std::vector<VaultAccessRecord>> ListVaultAccess(std::string_view vaultUUID) = 0;
  virtual Result<std::vector<VaultRecord>> ListVaults(std::string_view accountUUID) = 0;

  virtual Status InsertGroup(const GroupRecord& group) = 0;
  virtual Result<std::optional<GroupRecord>> FindGroupByType(std::string_view accountUUID,
                                                             std::string_view type) = 0;
  virtual Status InsertMembership(const MembershipRecord& membership) = 0;
  virtual Result<std::vector<MembershipRecord>> ListMemberships(std::string_view memberUUID) = 0;

  virtual Status InsertSession(const SessionRecord& session) = 0;
  virtual Result<std::optional<SessionRecord>> FindSession(std::string_view id) = 0;
  // Replaces state, key and last-use time.
  virtual Status UpdateSession(const SessionRecord& session) = 0;
  // Ends the live sessions that signed in from a device; returns how many.
  virtual Result<int> EndSessionsOfDevice(std::string_view owner, std::string_view deviceUUID) = 0;
  // Deletes sessions unused since the given time.
  virtual Status DeleteSessionsIdleSince(int64_t time) = 0;

  // Inserts the device or replaces its description (its state stays).
  virtual Status PutDevice(const DeviceRecord& device) = 0;
  virtual Result<std::optional<DeviceRecord>> FindDevice(std::string_view owner,
                                                         std::string_view uuid) = 0;
  virtual Result<std::vector<DeviceRecord>> ListDevices(std::string_view owner) = 0;
  virtual Status SetDeviceState(std::string_view owner, std::string_view uuid,
                                std::string_view state, int64_t time) = 0;

  virtual Status PutTotp(const TotpRecord& totp) = 0;
  virtual Result<std::optional<TotpRecord>> FindTotp(std::string_view userUUID) = 0;
  virtual Status SetTotpLastStep(std::string_view userUUID, int64_t step) = 0;

  virtual Status InsertDuoDevice(const DuoDeviceRecord& device) = 0;
  virtual Result<std::vector<DuoDeviceRecord>> ListDuoDevices(std::string_view userUUID) = 0;
  virtual Status SetDuoDecision(std::string_view userUUID, std::string_view deviceID,
                                std::string_view decision) = 0;
  virtual Status InsertDuoTransaction(const DuoTransactionRecord& tx) = 0;
  virtual Result<std::optional<DuoTransactionRecord>> FindDuoTransaction(std::string_view txid) = 0;

  virtual Status AddSigninFailure(std::string_view owner, int64_t time) = 0;
  virtual Result<int> CountSigninFailures(std::string_view owner, int64_t since) = 0;
  virtual Status ClearSigninFailures(std::string_view owner) = 0;

  // Stores the event and returns its new ID.
  virtual Result<int64_t> InsertAuditEvent(const AuditEventRecord& event) = 0;
  virtual Result<std::vector<AuditEventRecord>> ListAuditEvents(std::string_view accountUUID) = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Runs `work` in one transaction: committed when it succeeds, rolled back
  // when it fails (its error is returned) or when committing fails.
  virtual Status Transact(const std::function<Status(Tx&)>& work) = 0;

  // The schema version the database is at.
  virtual Result<int> SchemaVersion() = 0;
};

}  // namespace qz::qzd::store
