#include "qzd/api/health_handler.h"

namespace qz::qzd::api {

// Runs in a read transaction, so a database that cannot begin one has
// failed the request already (ErrorKind::kUnavailable, answered 503); the
// look-up proves that it also answers queries.
Result<Response> HandleHealth(ReadContext& ctx, const Request&, const RequestPath&) {
  if (auto answered = ctx.tx.FindAccount(""); !answered) return std::unexpected(answered.error());
  return Response{200, R"({"status":"ok"})"};
}

}  // namespace qz::qzd::api
