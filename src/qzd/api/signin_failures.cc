/*
 * Tallies failed sign-ins per owner and source key, and turns the tally into a wait.
 * RefuseWhileWaiting checks that wait before an attempt, RecordSigninFailure adds a failure and
 * returns the new wait, and ForgetSigninFailures clears the tally after success. They share no
 * state but the store, and agree because each builds its keys with the same two functions.
 */
#include "qzd/api/signin_failures.h"

#include <algorithm>

#include "qzd/api/error_reply.h"

namespace qz::qzd::api {
namespace {

std::string knownDeviceKey(const SigninSource& source) {
  return "device " + source.device + " from " + source.address;
}
std::string newDevicesKey(const SigninSource& source) { return "new devices from " + source.address; }

// What the source's failures are counted under.
Result<std::string> countedUnder(ReadContext& ctx, const SigninSource& source) {
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(source.owner, source.device));
  if (device && device->state == store::kDeviceActive) return knownDeviceKey(source);
  return newDevicesKey(source);
}

}  // namespace

SigninSource SourceOf(const store::SessionRecord& session, const Request& request) {
  return SigninSource{session.owner, session.deviceUUID, request.remoteAddress};
}

int64_t SigninWait(const Settings& settings, int failures) {
  if (settings.signinFailureLimit <= 0 || failures < settings.signinFailureLimit) return 0;
  int64_t wait = std::max<int64_t>(settings.signinFirstWaitSeconds, 1);
  // With a limit of 5, a first wait of 30 and a longest of 3600, failure 5 costs 30 seconds,
  // failure 6 costs 60 and failure 7 costs 120. Doubling stops once the longest wait is reached,
  // however many failures follow.
  for (int n = settings.signinFailureLimit; n < failures && wait < settings.signinLongestWaitSeconds; ++n) wait *= 2;
  return std::min(wait, settings.signinLongestWaitSeconds);
}

Status RefuseWhileWaiting(ReadContext& ctx, const SigninSource& source) {
  QZ_ASSIGN_OR_RETURN(std::string key, countedUnder(ctx, source));
  int64_t since = ctx.now - ctx.settings.signinFailureWindowSeconds;
  QZ_ASSIGN_OR_RETURN(store::SigninFailureTally failures, ctx.tx.TallySigninFailures(source.owner, key, since));
  int64_t until = failures.latest + SigninWait(ctx.settings, failures.count);
  // The attempt is allowed at until itself, so a refusal names at least one second.
  if (failures.count == 0 || ctx.now >= until) return {};
  ctx.log.signinFailure = kFailedLockout;
  return Refuse(429, "Too many failed sign-in attempts. Try again in " + std::to_string(until - ctx.now) +
                         " seconds.");
}

Result<int64_t> RecordSigninFailure(Context& ctx, const SigninSource& source) {
  QZ_ASSIGN_OR_RETURN(std::string key, countedUnder(ctx, source));
  // Added before the tally, so that the returned wait includes this failure.
  QZ_RETURN_IF_ERROR(ctx.tx.AddSigninFailure(source.owner, key, ctx.now));
  int64_t since = ctx.now - ctx.settings.signinFailureWindowSeconds;
  QZ_ASSIGN_OR_RETURN(store::SigninFailureTally failures, ctx.tx.TallySigninFailures(source.owner, key, since));
  return SigninWait(ctx.settings, failures.count);
}

// Clears both keys, since a device that becomes active during the sign-in had its earlier failures
// counted under new devices.
Status ForgetSigninFailures(Context& ctx, const SigninSource& source) {
  QZ_RETURN_IF_ERROR(ctx.tx.ClearSigninFailures(source.owner, knownDeviceKey(source)));
  return ctx.tx.ClearSigninFailures(source.owner, newDevicesKey(source));
}

}  // namespace qz::qzd::api
