// An account's audit trail: the rows, and what a transaction can read and
// add. Events are never changed once stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

struct AuditEventRecord {
  int64_t eid = 0;  // assigned by the store
  std::string accountUUID;
  int64_t time = 0;
  std::string actorUUID;
  std::string action;
  std::string objectType;
  std::string objectUUID;
  std::string auxInfo;
  std::string auxUUID;
};

class AuditEventReads {
 public:
  virtual ~AuditEventReads() = default;

  // The account's events, oldest first.
  virtual Result<std::vector<AuditEventRecord>> ListAuditEvents(std::string_view accountUUID) = 0;
  // At most `limit` of the account's events with an ID below `eid`: the
  // newest of them, newest first.
  virtual Result<std::vector<AuditEventRecord>> ListAuditEventsBefore(std::string_view accountUUID, int64_t eid,
                                                                      int limit) = 0;
  // At most `limit` of the account's events with an ID above `eid`: the
  // oldest of them, oldest first.
  virtual Result<std::vector<AuditEventRecord>> ListAuditEventsAfter(std::string_view accountUUID, int64_t eid,
                                                                     int limit) = 0;
};

class AuditEventWrites {
 public:
  virtual ~AuditEventWrites() = default;

  // Stores the event and returns its new ID, higher than every earlier one.
  virtual Result<int64_t> InsertAuditEvent(const AuditEventRecord& event) = 0;
};

}  // namespace qz::qzd::store
