/*
 * Runs a callback between BEGIN and COMMIT or ROLLBACK, turning what it throws into a failed
 * status so that both kinds of failure share one rollback path.
 */
#include "qzd/store/sql/transaction.h"

#include <exception>

#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {

TransactionOutcome RunTransaction(Connection& connection, std::string_view begin, const SecretsKey& secrets,
                                  const std::function<Status(Tx&)>& work) {
  if (Status begun = connection.Exec(begin); !begun) return {begun, false};
  Status status;
  try {
    SQLTx tx(connection, secrets);
    status = work(tx);
  } catch (const std::exception& e) {
    status = Fail(std::string("store: unexpected failure: ") + e.what());
  } catch (...) {
    status = Fail("store: unexpected failure");
  }
  if (status) status = connection.Exec("COMMIT");
  // A failed COMMIT also lands here; the caller still gets that first error, not the rollback's.
  if (!status && !connection.Exec("ROLLBACK")) return {status, false};
  return {status, true};
}

}  // namespace qz::qzd::store::sql
