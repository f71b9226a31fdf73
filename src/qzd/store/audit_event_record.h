// One entry of an account's audit trail.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace qz::qzd::store
