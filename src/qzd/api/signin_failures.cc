#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {

Result<bool> IsLockedOut(ReadContext& ctx, std::string_view owner) {
  if (ctx.settings.signinFailureLimit <= 0) return false;
  int64_t since = ctx.now - ctx.settings.signinFailureWindowSeconds;
  QZ_ASSIGN_OR_RETURN(int failures, ctx.tx.CountSigninFailures(owner, since));
  return failures >= ctx.settings.signinFailureLimit;
}

Status RecordSigninFailure(Context& ctx, std::string_view owner) {
  return ctx.tx.AddSigninFailure(owner, ctx.now);
}

Status ForgetSigninFailures(Context& ctx, std::string_view owner) {
  return ctx.tx.ClearSigninFailures(owner);
}

}  // namespace qz::qzd::api
