// Runs a unit of work as one transaction on a connection of any engine.
#pragma once

#include <functional>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/secrets_key.h"
#include "qzd/store/sql/connection.h"
#include "qzd/store/store.h"

namespace qz::qzd::store::sql {

struct TransactionOutcome {
  Status status;  // the work's error, or the failure to begin or commit
  // False when the connection is in an unknown state (a failed begin or
  // rollback) and must not be used again.
  bool connectionReusable = true;
};

// Begins with the engine's `begin` statement, runs `work`, and commits when
// it succeeds; rolls back when it fails, throws or the commit fails. The
// transaction seals and opens secrets with `secrets`.
TransactionOutcome RunTransaction(Connection& connection, std::string_view begin, const SecretsKey& secrets,
                                  const std::function<Status(Tx&)>& work);

}  // namespace qz::qzd::store::sql
