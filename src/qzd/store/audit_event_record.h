// One entry of an account's audit trail.
#pragma once

#include <cstdint>
#include <string>

namespace qz::qzd::store {

struct AuditEventRecord {
  int64_t eid = 0;  // assigned by the store
  std::string accountUuid;
  int64_t time = 0;
  std::string actorUuid;
  std::string action;
  std::string objectType;
  std::string objectUuid;
  std::string auxInfo;
  std::string auxUuid;
};

}  // namespace qz::qzd::store
