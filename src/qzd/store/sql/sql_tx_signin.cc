// Sessions, devices, second factors and failed sign-ins. Session keys and
// one-time-password seeds are sealed; a session before its SRP exchange has
// an empty key, which stays empty.
#include "qzd/store/sql/secrets.h"
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Keeps the state of signing in: sessions with their keys and seen requests, devices,
// one-time-password secrets, Duo devices and transactions, and failed attempts. Session keys and
// one-time-password secrets are sealed on write and opened in FindSession and FindTOTP. Steps that
// must happen once, such as setting a session key or recording a request, are single conditional
// statements whose change count tells the caller whether it came first. Session states are stored
// by name, and ending a session keeps its row until a delete removes it.
constexpr char kSessionColumns[] =
    "id, owner, user_uuid, device_uuid, state, key, created_at, last_used_at";
// PutDevice binds twelve values in this order. The seq column used for sorting in ListDevices is
// not part of it.
constexpr char kDeviceColumns[] =
    "owner, uuid, client_name, client_version, name, model, os_name, os_version, user_agent, state, "
    "created_at, last_seen_at";
// PutTOTP binds in this order, and readTOTP happens to fill its record in the same one.
constexpr char kTOTPColumns[] = "user_uuid, secret, digits, period, last_step";
constexpr char kDuoDeviceColumns[] = "id, user_uuid, name, number, type, capabilities, decision";
constexpr char kDuoTransactionColumns[] = "txid, session_id, device_id, method, created_at";

// Capabilities are kept as one comma-separated text.
std::string joinCapabilities(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    // The comma goes in front of an item once there is text before it, so push and sms become
    // "push,sms". Items must not contain a comma themselves, since splitCapabilities would cut
    // them in two.
    if (!out.empty()) out += ',';
    out += item;
  }
  return out;
}

// Undoes joinCapabilities. For "push,sms" the first comma is at 4: "push" is taken, five
// characters are dropped, and "sms" is taken as the rest when no further comma is found. An empty
// text skips the loop and gives an empty list, not a list with one empty item.
std::vector<std::string> splitCapabilities(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t comma = text.find(',');
    out.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

SessionRecord readSession(const Row& row) {
  SessionRecord r;
  r.id = row.Text("id");
  r.owner = row.Text("owner");
  r.userUUID = row.Text("user_uuid");
  r.deviceUUID = row.Text("device_uuid");
  // A state this build does not know counts as ended.
  r.state = SessionStateFromName(row.Text("state")).value_or(SessionState::kEnded);
  // Still the stored form: sealed, or empty before the exchange. FindSession opens it, and
  // ListActiveSessions clears it.
  r.key = row.Blob("key");
  r.createdAt = row.Int("created_at");
  r.lastUsedAt = row.Int("last_used_at");
  return r;
}

DeviceRecord readDevice(const Row& row) {
  DeviceRecord d;
  d.owner = row.Text("owner");
  d.uuid = row.Text("uuid");
  d.clientName = row.Text("client_name");
  d.clientVersion = row.Text("client_version");
  d.name = row.Text("name");
  d.model = row.Text("model");
  d.osName = row.Text("os_name");
  d.osVersion = row.Text("os_version");
  d.userAgent = row.Text("user_agent");
  d.state = row.Text("state");
  d.createdAt = row.Int("created_at");
  d.lastSeenAt = row.Int("last_seen_at");
  return d;
}

// Filled by position, so the order must follow the members of TOTPRecord. The secret is still
// sealed here; FindTOTP opens it.
TOTPRecord readTOTP(const Row& row) {
  return TOTPRecord{row.Text("user_uuid"), row.Blob("secret"), static_cast<int>(row.Int("digits")),
                    static_cast<int>(row.Int("period")), row.Int("last_step")};
}

int64_t readRequestID(const Row& row) { return row.Int("request_id"); }

// Also filled by position, and six of the seven values are texts, so an exchanged pair would
// compile unnoticed.
DuoDeviceRecord readDuoDevice(const Row& row) {
  return DuoDeviceRecord{row.Text("id"),   row.Text("user_uuid"), row.Text("name"),
                         row.Text("number"), row.Text("type"),    splitCapabilities(row.Text("capabilities")),
                         row.Text("decision")};
}

DuoTransactionRecord readDuoTransaction(const Row& row) {
  return DuoTransactionRecord{row.Text("txid"), row.Text("session_id"), row.Text("device_id"),
                              row.Text("method"), row.Int("created_at")};
}

// No key yet is no secret: it stays empty, so that the exchange can tell.
Result<Bytes> sealedSessionKey(const SecretsKey& secrets, std::string_view key) {
  // SetSessionKey looks for length(key) = 0 to tell that no key is set, so an empty key has to
  // reach the table as an empty blob and must not be sealed.
  if (key.empty()) return Bytes();
  return secrets.Seal(key);
}

int readCount(const Row& row) { return static_cast<int>(row.Int("n")); }

// The row must have both n and latest, as the SELECT in TallySigninFailures names them.
SigninFailureTally readTally(const Row& row) { return SigninFailureTally{readCount(row), row.Int("latest")}; }

}  // namespace

Result<std::optional<SessionRecord>> SQLTx::FindSession(std::string_view id) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kSessionColumns) +
                                          " FROM sessions WHERE id = ?"));
  QZ_ASSIGN_OR_RETURN(std::optional<SessionRecord> session, One(s->Bind(id), readSession));
  // An empty key was stored unsealed, so it must not be given to Open. If opening fails, the
  // caller gets the error and not a session with a sealed key.
  if (session && !session->key.empty()) {
    QZ_ASSIGN_OR_RETURN(session->key, secrets_.Open(session->key));
  }
  return session;
}

Result<std::optional<DeviceRecord>> SQLTx::FindDevice(std::string_view owner, std::string_view uuid) {
  // A device is named by owner and uuid together; the same uuid under another owner is a different
  // row.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kDeviceColumns) +
                                          " FROM devices WHERE owner = ? AND uuid = ?"));
  return One(s->Bind(owner, uuid), readDevice);
}

Result<std::vector<DeviceRecord>> SQLTx::ListDevices(std::string_view owner) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kDeviceColumns) +
                                          " FROM devices WHERE owner = ? ORDER BY created_at, seq"));
  return All(s->Bind(owner), readDevice);
}

Result<std::optional<TOTPRecord>> SQLTx::FindTOTP(std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kTOTPColumns) +
                                          " FROM totp_secrets WHERE user_uuid = ?"));
  QZ_ASSIGN_OR_RETURN(std::optional<TOTPRecord> totp, One(s->Bind(userUUID), readTOTP));
  if (totp) {
    // The sealed secret is replaced in place, so the record handed out holds the plain one.
    QZ_ASSIGN_OR_RETURN(totp->secret, secrets_.Open(totp->secret));
  }
  return totp;
}

Result<std::vector<DuoDeviceRecord>> SQLTx::ListDuoDevices(std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kDuoDeviceColumns) +
                                          " FROM duo_devices WHERE user_uuid = ? ORDER BY seq"));
  return All(s->Bind(userUUID), readDuoDevice);
}

Result<std::optional<DuoTransactionRecord>> SQLTx::FindDuoTransaction(std::string_view txid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kDuoTransactionColumns) +
                                          " FROM duo_transactions WHERE txid = ?"));
  return One(s->Bind(txid), readDuoTransaction);
}

// Counts one owner's failures from one source and gives the time of the latest. The bound is
// inclusive: with failures at 100, 200 and 300, since 200 gives a count of 2 and a latest of 300.
// With none in range, max is NULL and coalesce turns it into 0.
Result<SigninFailureTally> SQLTx::TallySigninFailures(std::string_view owner, std::string_view source,
                                                      int64_t since) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT count(*) AS n, coalesce(max(time), 0) AS latest "
                                          "FROM signin_failures WHERE owner = ? AND source = ? AND time >= ?"));
  QZ_ASSIGN_OR_RETURN(auto tally, One(s->Bind(owner, source, since), readTally));
  return tally.value_or(SigninFailureTally{});
}

Result<std::vector<SessionRecord>> SQLTx::ListActiveSessions(std::string_view userUUID) {
  // A decoy sign-in has no user, and never completes.
  std::string sql = "SELECT " + std::string(kSessionColumns) + " FROM sessions WHERE state = ? AND user_uuid " +
                    (userUUID.empty() ? "<> ?" : "= ?") + " ORDER BY created_at, id";
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(sql));
  QZ_ASSIGN_OR_RETURN(auto sessions, All(s->Bind(SessionStateName(SessionState::kActive), userUUID), readSession));
  // The keys are the store's to check requests with; no listing needs them.
  for (SessionRecord& session : sessions) session.key.clear();
  return sessions;
}

Result<int64_t> SQLTx::CountActiveSessions() {
  // The same condition as ListActiveSessions with an empty userUUID, so the count agrees with that
  // list.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT count(*) AS n FROM sessions WHERE state = ? AND user_uuid <> ''"));
  QZ_ASSIGN_OR_RETURN(auto n, One<int64_t>(s->Bind(SessionStateName(SessionState::kActive)), [](const Row& row) {
    return row.Int("n");
  }));
  return n.value_or(0);
}

Status SQLTx::InsertSession(const SessionRecord& r) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO sessions (" + std::string(kSessionColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
  // The key is sealed into a local value and the caller's record stays as it was. The state goes
  // in as its name, which readSession turns back.
  QZ_ASSIGN_OR_RETURN(Bytes key, sealedSessionKey(secrets_, r.key));
  s->Bind(r.id, r.owner, r.userUUID, r.deviceUUID, SessionStateName(r.state), AsBlob{key}, r.createdAt,
          r.lastUsedAt);
  return s->Run();
}

// Stores the state, the key and the time of last use; the owner, user and device of a session stay
// as inserted. The key in the record must be the plain one, as FindSession returns it, since it is
// sealed here again. An empty key overwrites the stored one, so a record from ListActiveSessions
// must not be passed in.
Status SQLTx::UpdateSession(const SessionRecord& r) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE sessions SET state = ?, key = ?, last_used_at = ? WHERE id = ?"));
  QZ_ASSIGN_OR_RETURN(Bytes key, sealedSessionKey(secrets_, r.key));
  s->Bind(SessionStateName(r.state), AsBlob{key}, r.lastUsedAt, r.id);
  return s->RunOnExisting("store: no such session");
}

// Sets the key once. The row must be waiting for its SRP exchange and have an empty key; of two
// calls for the same session, the first gets true and the second finds a key and gets false. An
// unknown id gives false too. The state is not moved on here, so the caller does that separately.
Result<bool> SQLTx::SetSessionKey(std::string_view id, const Bytes& key, int64_t time) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE sessions SET key = ?, last_used_at = ? "
                                          "WHERE id = ? AND state = ? AND length(key) = 0"));
  QZ_ASSIGN_OR_RETURN(Bytes sealed, sealedSessionKey(secrets_, key));
  QZ_RETURN_IF_ERROR(s->Bind(AsBlob{sealed}, time, id, SessionStateName(SessionState::kSRPPending)).Run());
  return s->Changes() == 1;
}

Result<std::optional<int64_t>> SQLTx::NewestSessionRequest(std::string_view sessionID) {
  // Newest means the highest request_id, not the last one to arrive. A session without recorded
  // requests gives an empty optional.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT request_id FROM session_requests WHERE session_id = ? "
                                          "ORDER BY request_id DESC LIMIT 1"));
  return One(s->Bind(sessionID), readRequestID);
}

Result<bool> SQLTx::HasSessionRequest(std::string_view sessionID, int64_t requestID, std::string_view fingerprint) {
  // All three values must match, so a known request ID with another fingerprint answers false.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT request_id FROM session_requests "
                                          "WHERE session_id = ? AND request_id = ? AND fingerprint = ?"));
  QZ_ASSIGN_OR_RETURN(auto found, One(s->Bind(sessionID, requestID, fingerprint), readRequestID));
  return found.has_value();
}

// Records and tests in one statement, so no other request can slip in between a look-up and an
// insert. True means new: request 7 with fingerprint A gives true, the same again false, and 7
// with fingerprint B true, because the fingerprint is part of the conflict key.
Result<bool> SQLTx::RecordSessionRequest(std::string_view sessionID, int64_t requestID,
                                         std::string_view fingerprint) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO session_requests (session_id, request_id, fingerprint) "
                                          "VALUES (?, ?, ?) ON CONFLICT (session_id, request_id, fingerprint) "
                                          "DO NOTHING"));
  QZ_RETURN_IF_ERROR(s->Bind(sessionID, requestID, fingerprint).Run());
  return s->Changes() == 1;
}

Status SQLTx::ForgetSessionRequestsBefore(std::string_view sessionID, int64_t requestID) {
  // The bound itself stays: of requests 5, 6 and 7, a requestID of 7 leaves 7. Forgotten requests
  // look new again to RecordSessionRequest, so the caller must refuse such old numbers by other
  // means.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM session_requests WHERE session_id = ? AND request_id < ?"));
  return s->Bind(sessionID, requestID).Run();
}

Result<bool> SQLTx::HasSessionBody(std::string_view sessionID, std::string_view fingerprint) {
  // Bodies are known by session and fingerprint alone, without a request ID, so a repeat is found
  // under whatever number it comes.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT count(*) AS n FROM session_bodies "
                                          "WHERE session_id = ? AND fingerprint = ?"));
  QZ_ASSIGN_OR_RETURN(auto count, One(s->Bind(sessionID, fingerprint), readCount));
  return count.value_or(0) > 0;
}

Result<bool> SQLTx::RecordSessionBody(std::string_view sessionID, std::string_view fingerprint) {
  // Works like RecordSessionRequest: true for the first time in this session, false for a repeat.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO session_bodies (session_id, fingerprint) VALUES (?, ?) "
                                          "ON CONFLICT (session_id, fingerprint) DO NOTHING"));
  QZ_RETURN_IF_ERROR(s->Bind(sessionID, fingerprint).Run());
  return s->Changes() == 1;
}

Status SQLTx::EndSession(std::string_view id) {
  // Neither an unknown nor an already ended session is an error here. The row stays, with its key,
  // until one of the deletes takes it.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE sessions SET state = ? WHERE id = ?"));
  return s->Bind(SessionStateName(SessionState::kEnded), id).Run();
}

Status SQLTx::TouchSession(std::string_view id, int64_t time) {
  // The time moves forward only: with 500 stored, a call with 480 changes nothing. Ended sessions
  // are left alone, so a late request does not prolong their stay before DeleteSessionsIdleSince.
  // No matching row is not an error.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE sessions SET last_used_at = ? WHERE id = ? AND state <> ? AND last_used_at < ?"));
  return s->Bind(time, id, SessionStateName(SessionState::kEnded), time).Run();
}

Result<int> SQLTx::EndSessionsOfDevice(std::string_view owner, std::string_view deviceUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE sessions SET state = ? WHERE owner = ? AND device_uuid = ? AND state <> ?"));
  // The name is bound twice, as the new state and as the one to skip. Skipping ended sessions
  // keeps them out of the returned count, which thus tells how many this call ended.
  std::string_view ended = SessionStateName(SessionState::kEnded);
  QZ_RETURN_IF_ERROR(s->Bind(ended, owner, deviceUUID, ended).Run());
  return static_cast<int>(s->Changes());
}

// A session ID is never empty, so an empty one keeps none.
Result<int> SQLTx::EndSessionsOfUser(std::string_view userUUID, std::string_view keptSessionID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE sessions SET state = ? WHERE user_uuid = ? AND state <> ? AND id <> ?"));
  std::string_view ended = SessionStateName(SessionState::kEnded);
  // The kept session is the last placeholder. Sessions already ended do not count in the result,
  // so a second call straight after gives 0.
  QZ_RETURN_IF_ERROR(s->Bind(ended, userUUID, ended, keptSessionID).Run());
  return static_cast<int>(s->Changes());
}

Status SQLTx::DeleteSessionsIdleSince(int64_t time) {
  // Goes by last use and not by state, so active sessions that have been idle too long are deleted
  // along with ended ones.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM sessions WHERE last_used_at < ?"));
  return s->Bind(time).Run();
}

// Adds a device or refreshes a known one. On a conflict the description and last_seen_at are
// replaced, but state and created_at are left out of the update on purpose of the statement's SET
// list: the state in the record counts for a new row only, and SetDeviceState is the way to change
// it later.
Status SQLTx::PutDevice(const DeviceRecord& d) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO devices (" + std::string(kDeviceColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (owner, uuid) DO UPDATE SET client_name = excluded.client_name, "
      "client_version = excluded.client_version, name = excluded.name, model = excluded.model, "
      "os_name = excluded.os_name, os_version = excluded.os_version, user_agent = excluded.user_agent, "
      "last_seen_at = excluded.last_seen_at"));
  s->Bind(d.owner, d.uuid, d.clientName, d.clientVersion, d.name, d.model, d.osName, d.osVersion, d.userAgent,
          d.state, d.createdAt, d.lastSeenAt);
  return s->Run();
}

Status SQLTx::SetDeviceState(std::string_view owner, std::string_view uuid, std::string_view state,
                             int64_t time) {
  // The CASE keeps the later of the two times, so last_seen_at does not go back: with 900 stored
  // and 800 given it stays 900. The time is therefore bound twice, after the state and before the
  // two keys.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE devices SET state = ?, last_seen_at = CASE WHEN last_seen_at > ? THEN last_seen_at ELSE ? END "
      "WHERE owner = ? AND uuid = ?"));
  s->Bind(state, time, time, owner, uuid);
  return s->RunOnExisting("store: no such device");
}

// Treats two kinds of waiting device differently once they are older than the bound. Those that
// are merely pending are deleted; those waiting to be authorized again go back to the removed
// state, so their row is kept. An error in the first statement returns before the second runs.
Status SQLTx::ForgetPendingDevicesSeenBefore(int64_t time) {
  QZ_ASSIGN_OR_RETURN(auto drop, db_.Prepare("DELETE FROM devices WHERE state = ? AND last_seen_at < ?"));
  QZ_RETURN_IF_ERROR(drop->Bind(kDevicePending, time).Run());
  QZ_ASSIGN_OR_RETURN(auto revert,
                      db_.Prepare("UPDATE devices SET state = ? WHERE state = ? AND last_seen_at < ?"));
  return revert->Bind(kDeviceRemoved, kDevicePendingReauthorization, time).Run();
}

Status SQLTx::PutTOTP(const TOTPRecord& t) {
  // A user has one secret, and putting another replaces the whole row, last_step included, so the
  // record must bring the step that should apply to the new secret.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO totp_secrets (" + std::string(kTOTPColumns) + ") VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (user_uuid) DO UPDATE SET secret = excluded.secret, digits = excluded.digits, "
      "period = excluded.period, last_step = excluded.last_step"));
  QZ_ASSIGN_OR_RETURN(Bytes secret, secrets_.Seal(t.secret));
  return s->Bind(t.userUUID, AsBlob{secret}, t.digits, t.period, t.lastStep).Run();
}

Status SQLTx::SetTOTPLastStep(std::string_view userUUID, int64_t step) {
  // Updates the step alone, which spares opening and sealing the secret. A user without a secret
  // is an error, not a silent no-op.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE totp_secrets SET last_step = ? WHERE user_uuid = ?"));
  s->Bind(step, userUUID);
  return s->RunOnExisting("store: no one-time-password secret for the user");
}

Status SQLTx::InsertDuoDevice(const DuoDeviceRecord& d) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO duo_devices (" + std::string(kDuoDeviceColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?)"));
  // The list of capabilities is flattened to one text here, and readDuoDevice splits it again.
  return s->Bind(d.id, d.userUUID, d.name, d.number, d.type, joinCapabilities(d.capabilities), d.decision).Run();
}

Status SQLTx::SetDuoDecision(std::string_view userUUID, std::string_view deviceID, std::string_view decision) {
  // The user is part of the condition, so a device ID that belongs to someone else gives the error
  // below and changes nothing.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE duo_devices SET decision = ? WHERE user_uuid = ? AND id = ?"));
  s->Bind(decision, userUUID, deviceID);
  return s->RunOnExisting("no such Duo device for this user");
}

Status SQLTx::InsertDuoTransaction(const DuoTransactionRecord& t) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO duo_transactions (" + std::string(kDuoTransactionColumns) + ") VALUES (?, ?, ?, ?, ?)"));
  return s->Bind(t.txid, t.sessionID, t.deviceID, t.method, t.createdAt).Run();
}

Status SQLTx::AddSigninFailure(std::string_view owner, std::string_view source, int64_t time) {
  // Each failure is a row of its own, which lets TallySigninFailures count over any span of time.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO signin_failures (owner, source, time) VALUES (?, ?, ?)"));
  return s->Bind(owner, source, time).Run();
}

Status SQLTx::ClearSigninFailures(std::string_view owner, std::string_view source) {
  // Clears the failures from one source; those of the same owner from other sources still count.
  // ClearAllSigninFailures drops the source from the condition and also reports how many rows
  // went.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM signin_failures WHERE owner = ? AND source = ?"));
  return s->Bind(owner, source).Run();
}

Result<int> SQLTx::ClearAllSigninFailures(std::string_view owner) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM signin_failures WHERE owner = ?"));
  QZ_RETURN_IF_ERROR(s->Bind(owner).Run());
  return static_cast<int>(s->Changes());
}

Status SQLTx::DeleteSigninFailuresBefore(int64_t time) {
  // The bound is exclusive and that of TallySigninFailures inclusive, so deleting up to a given
  // time takes nothing that a tally since that time would count.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM signin_failures WHERE time < ?"));
  return s->Bind(time).Run();
}

Status SQLTx::DeleteSigninStateOf(std::string_view owner) {
  // Each statement has the owner as its single placeholder, so one loop can bind them all. The
  // first error stops it, and deletes already run are not undone here. One-time-password secrets
  // and Duo devices are stored by user, not by owner, and are not among these statements.
  for (const char* sql : {"DELETE FROM sessions WHERE owner = ?", "DELETE FROM devices WHERE owner = ?",
                          "DELETE FROM signin_failures WHERE owner = ?"}) {
    QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(sql));
    QZ_RETURN_IF_ERROR(s->Bind(owner).Run());
  }
  return {};
}

}  // namespace qz::qzd::store::sql
