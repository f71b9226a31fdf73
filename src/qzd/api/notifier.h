// The name of a user's change notifications: stable and opaque, so that it
// reveals nothing of the user.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::qzd::api {

std::string Notifier(const Bytes& serverSecret, std::string_view userUUID);

}  // namespace qz::qzd::api
