/*
 * Maps session states to names and back through one table, which keeps both directions in step.
 */
#include "qzd/store/signin.h"

#include <array>
#include <utility>

namespace qz::qzd::store {
namespace {

constexpr std::array<std::pair<SessionState, std::string_view>, 4> kStateNames{{
    {SessionState::kSRPPending, "srp-pending"},
    {SessionState::kMFAPending, "mfa-pending"},
    {SessionState::kActive, "active"},
    {SessionState::kEnded, "ended"},
}};

}  // namespace

std::string_view SessionStateName(SessionState state) {
  for (const auto& [value, name] : kStateNames)
    if (value == state) return name;
  // Reached only by a value outside the table, which thus never reads as a live session.
  return "ended";
}

std::optional<SessionState> SessionStateFromName(std::string_view name) {
  for (const auto& [value, text] : kStateNames)
    if (text == name) return value;
  // An unknown name gives no state, unlike the fallback above.
  return std::nullopt;
}

}  // namespace qz::qzd::store
