// The sign-up page (/join/) and the master-password page
// (/account/password), with their style sheet and scripts under /join/.
// Anyone may fetch them: they hold no data, only the code that talks to
// the join and session endpoints. Every reply forbids caching, framing,
// referrers and any script or style from elsewhere.
#pragma once

#include <optional>

#include "qzd/api/request.h"

namespace qz::qzd::api {

// The reply when the request is for a page or one of its files; none when
// it is for anything else.
std::optional<Response> ServeWebPage(const Request& request);

}  // namespace qz::qzd::api
