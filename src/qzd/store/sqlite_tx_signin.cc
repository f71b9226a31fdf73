// Sessions, devices, second factors and failed sign-in counters.
#include "qzd/store/sqlite_tx.h"

namespace qz::qzd::store {
namespace {

// Keeps the state of signing in: sessions, the devices they belong to, one-time-password secrets,
// Duo devices and transactions, and a row for each failed attempt. Rows are found by an owner, a
// user or an ID, and lookups return them whatever their state, leaving the judgement to the
// caller. Updates aimed at one row fail through expectChange when it is missing, whereas bulk
// changes and cleanups treat no match as success. Several checks need a read followed by a write,
// such as counting failures before adding one, and hold together only when both calls share a
// transaction.
constexpr char kSessionColumns[] =
    "id, owner, user_uuid, device_uuid, state, key, created_at, last_used_at";
// Used by the insert and by both selects. A change of order must be carried into the binds 1 to 12
// of PutDevice and the indexes 0 to 11 of readDevice.
constexpr char kDeviceColumns[] =
    "owner, uuid, client_name, client_version, name, model, os_name, os_version, user_agent, state, "
    "created_at, last_seen_at";

// Reads by position in the order of kDeviceColumns.
DeviceRecord readDevice(const Statement& s) {
  DeviceRecord d;
  d.owner = s.Text(0);
  d.uuid = s.Text(1);
  d.clientName = s.Text(2);
  d.clientVersion = s.Text(3);
  d.name = s.Text(4);
  d.model = s.Text(5);
  d.osName = s.Text(6);
  d.osVersion = s.Text(7);
  d.userAgent = s.Text(8);
  d.state = s.Text(9);
  d.createdAt = s.Int(10);
  d.lastSeenAt = s.Int(11);
  return d;
}

// Capabilities are kept as one comma-separated text.
std::string joinCapabilities(const std::vector<std::string>& items) {
  // For example {"push", "sms"} becomes "push,sms", and an empty list becomes empty text. A comma
  // inside an item is not escaped, so items must hold none, or splitCapabilities would cut them in
  // two.
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ',';
    out += item;
  }
  return out;
}

// Undoes joinCapabilities. With "push,sms" the comma is at 4: "push" is taken, five characters are
// dropped, and "sms" is taken whole as the last item. Empty text gives an empty list, not a list
// with one empty item. The items are copied, so the result does not depend on `text` afterwards.
std::vector<std::string> splitCapabilities(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t comma = text.find(',');
    out.emplace_back(text.substr(0, comma));
    // Needed to end the loop: npos + 1 wraps round to 0, so without the break nothing would be
    // removed and the last item would be added for ever.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

// The state is stored by name, not by number, so the enum's values can be rearranged without
// changing the meaning of stored rows. The key is bound as a blob, as FindSession reads it.
Status SqliteTx::InsertSession(const SessionRecord& r) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO sessions (id, owner, user_uuid, device_uuid, state, key, created_at, last_used_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, r.id).Bind(2, r.owner).Bind(3, r.userUUID).Bind(4, r.deviceUUID);
  s.Bind(5, SessionStateName(r.state)).BindBlob(6, r.key).Bind(7, r.createdAt).Bind(8, r.lastUsedAt);
  return s.Run();
}

// Ended sessions are found as well; the caller must check the state before relying on one.
Result<std::optional<SessionRecord>> SqliteTx::FindSession(std::string_view id) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kSessionColumns) +
                                          " FROM sessions WHERE id = ?"));
  s.Bind(1, id);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<SessionRecord>();
  SessionRecord r;
  r.id = s.Text(0);
  r.owner = s.Text(1);
  r.userUUID = s.Text(2);
  r.deviceUUID = s.Text(3);
  // A state this build does not know counts as ended.
  r.state = SessionStateFromName(s.Text(4)).value_or(SessionState::kEnded);
  r.key = s.Blob(5);
  r.createdAt = s.Int(6);
  r.lastUsedAt = s.Int(7);
  return std::optional<SessionRecord>(std::move(r));
}

// Only the state, the key and the time of last use can change; the owner, user, device and
// creation time stay as inserted. A session whose stored state was unknown is read as ended, so
// saving it back replaces the unknown name with the ended one.
Status SqliteTx::UpdateSession(const SessionRecord& r) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE sessions SET state = ?, key = ?, last_used_at = ? WHERE id = ?"));
  QZ_RETURN_IF_ERROR(
      s.Bind(1, SessionStateName(r.state)).BindBlob(2, r.key).Bind(3, r.lastUsedAt).Bind(4, r.id).Run());
  return expectChange("store: no such session");
}

// Returns how many sessions this call ended. Those already ended are left out by the last
// condition, so with three sessions of which one has ended the result is 2, and a second call
// gives 0. Zero is no error.
Result<int> SqliteTx::EndSessionsOfDevice(std::string_view owner, std::string_view deviceUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE sessions SET state = ? WHERE owner = ? AND device_uuid = ? AND state <> ?"));
  QZ_RETURN_IF_ERROR(s.Bind(1, SessionStateName(SessionState::kEnded)).Bind(2, owner).Bind(3, deviceUUID)
                         .Bind(4, SessionStateName(SessionState::kEnded)).Run());
  return db_.Changes();
}

// The limit itself is kept: with `time` 1000, a session last used at 999 goes and one at 1000
// stays. The state plays no part.
Status SqliteTx::DeleteSessionsIdleSince(int64_t time) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM sessions WHERE last_used_at < ?"));
  return s.Bind(1, time).Run();
}

// Adds a device or refreshes what is known of it. On a conflict the state and the creation time
// are deliberately absent from the update, so a device that signs in again keeps the state it had;
// `d.state` counts only for a new row, and SetDeviceState is the way to change it.
Status SqliteTx::PutDevice(const DeviceRecord& d) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO devices (" + std::string(kDeviceColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (owner, uuid) DO UPDATE SET client_name = excluded.client_name, "
      "client_version = excluded.client_version, name = excluded.name, model = excluded.model, "
      "os_name = excluded.os_name, os_version = excluded.os_version, user_agent = excluded.user_agent, "
      "last_seen_at = excluded.last_seen_at"));
  s.Bind(1, d.owner).Bind(2, d.uuid).Bind(3, d.clientName).Bind(4, d.clientVersion).Bind(5, d.name);
  s.Bind(6, d.model).Bind(7, d.osName).Bind(8, d.osVersion).Bind(9, d.userAgent).Bind(10, d.state);
  s.Bind(11, d.createdAt).Bind(12, d.lastSeenAt);
  return s.Run();
}

// Takes both parts of the key, because the same device UUID may occur under different owners.
Result<std::optional<DeviceRecord>> SqliteTx::FindDevice(std::string_view owner, std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kDeviceColumns) +
                                          " FROM devices WHERE owner = ? AND uuid = ?"));
  s.Bind(1, owner).Bind(2, uuid);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<DeviceRecord>();
  return std::optional<DeviceRecord>(readDevice(s));
}

// Oldest first; rowid settles the order of devices created at the same time.
Result<std::vector<DeviceRecord>> SqliteTx::ListDevices(std::string_view owner) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kDeviceColumns) +
                                          " FROM devices WHERE owner = ? ORDER BY created_at, rowid"));
  s.Bind(1, owner);
  std::vector<DeviceRecord> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, s.Step());
    if (!row) break;
    out.push_back(readDevice(s));
  }
  return out;
}

// The two-argument max keeps last_seen_at from going back: with 500 stored, a `time` of 400 leaves
// 500 and 600 makes it 600.
Status SqliteTx::SetDeviceState(std::string_view owner, std::string_view uuid, std::string_view state,
                                int64_t time) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE devices SET state = ?, last_seen_at = max(last_seen_at, ?) WHERE owner = ? AND uuid = ?"));
  QZ_RETURN_IF_ERROR(s.Bind(1, state).Bind(2, time).Bind(3, owner).Bind(4, uuid).Run());
  return expectChange("store: no such device");
}

// A user has one secret at most. Storing again replaces the whole row, last_step included, so the
// step recorded for the former secret does not carry over to the new one.
Status SqliteTx::PutTotp(const TotpRecord& t) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO totp_secrets (user_uuid, secret, digits, period, last_step) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (user_uuid) DO UPDATE SET secret = excluded.secret, digits = excluded.digits, "
      "period = excluded.period, last_step = excluded.last_step"));
  return s.Bind(1, t.userUUID).BindBlob(2, t.secret).Bind(3, t.digits).Bind(4, t.period)
      .Bind(5, t.lastStep).Run();
}

// Filled by position; digits and period are narrowed to int, while the step keeps its 64 bits.
Result<std::optional<TotpRecord>> SqliteTx::FindTotp(std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT user_uuid, secret, digits, period, last_step FROM totp_secrets WHERE user_uuid = ?"));
  s.Bind(1, userUUID);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<TotpRecord>();
  return std::optional<TotpRecord>(TotpRecord{s.Text(0), s.Blob(1), static_cast<int>(s.Int(2)),
                                              static_cast<int>(s.Int(3)), s.Int(4)});
}

// Writes the step it is given, even a lower one. A caller that needs it to rise compares it with
// the lastStep from FindTotp first, in the same transaction.
Status SqliteTx::SetTotpLastStep(std::string_view userUUID, int64_t step) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE totp_secrets SET last_step = ? WHERE user_uuid = ?"));
  QZ_RETURN_IF_ERROR(s.Bind(1, step).Bind(2, userUUID).Run());
  return expectChange("store: no one-time-password secret for the user");
}

// The list of capabilities goes into a single column through joinCapabilities; ListDuoDevices
// splits it again.
Status SqliteTx::InsertDuoDevice(const DuoDeviceRecord& d) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO duo_devices (id, user_uuid, name, number, type, capabilities, decision) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, d.id).Bind(2, d.userUUID).Bind(3, d.name).Bind(4, d.number).Bind(5, d.type);
  return s.Bind(6, joinCapabilities(d.capabilities)).Bind(7, d.decision).Run();
}

Result<std::vector<DuoDeviceRecord>> SqliteTx::ListDuoDevices(std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT id, user_uuid, name, number, type, capabilities, decision FROM duo_devices "
      "WHERE user_uuid = ? ORDER BY rowid"));
  s.Bind(1, userUUID);
  std::vector<DuoDeviceRecord> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, s.Step());
    if (!row) break;
    out.push_back(DuoDeviceRecord{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4),
                                  splitCapabilities(s.Text(5)), s.Text(6)});
  }
  return out;
}

// Matches the user as well as the device, so an ID that belongs to another user is reported as
// missing. The decision is kept on the device; a transaction row has no column for it.
Status SqliteTx::SetDuoDecision(std::string_view userUUID, std::string_view deviceID,
                                std::string_view decision) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE duo_devices SET decision = ? WHERE user_uuid = ? AND id = ?"));
  QZ_RETURN_IF_ERROR(s.Bind(1, decision).Bind(2, userUUID).Bind(3, deviceID).Run());
  return expectChange("no such Duo device for this user");
}

// Records which session and device a transaction is for, so that FindDuoTransaction can lead from
// the txid back to both.
Status SqliteTx::InsertDuoTransaction(const DuoTransactionRecord& t) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO duo_transactions (txid, session_id, device_id, method, created_at) VALUES (?, ?, ?, ?, ?)"));
  return s.Bind(1, t.txid).Bind(2, t.sessionID).Bind(3, t.deviceID).Bind(4, t.method).Bind(5, t.createdAt).Run();
}

Result<std::optional<DuoTransactionRecord>> SqliteTx::FindDuoTransaction(std::string_view txid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT txid, session_id, device_id, method, created_at FROM duo_transactions WHERE txid = ?"));
  s.Bind(1, txid);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<DuoTransactionRecord>();
  return std::optional<DuoTransactionRecord>(
      DuoTransactionRecord{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4)});
}

// Adds a row per failure instead of raising a counter, which lets CountSigninFailures look at any
// span of time.
Status SqliteTx::AddSigninFailure(std::string_view owner, int64_t time) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO signin_failures (owner, time) VALUES (?, ?)"));
  return s.Bind(1, owner).Bind(2, time).Run();
}

// The start is included: with failures at 100, 200 and 300, a `since` of 200 gives 2.
Result<int> SqliteTx::CountSigninFailures(std::string_view owner, int64_t since) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT count(*) FROM signin_failures WHERE owner = ? AND time >= ?"));
  s.Bind(1, owner).Bind(2, since);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  // A count without grouping yields one row even when nothing matches, holding 0; the other branch
  // merely covers a Step without a row.
  return row ? static_cast<int>(s.Int(0)) : 0;
}

// Forgets all of the owner's failures, whatever their time; having none is no error.
Status SqliteTx::ClearSigninFailures(std::string_view owner) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM signin_failures WHERE owner = ?"));
  return s.Bind(1, owner).Run();
}

}  // namespace qz::qzd::store
