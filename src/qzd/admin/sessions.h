// The signed-in sessions, as the server's operator sees and ends them: a
// stolen session ends here without its user's help.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::admin {

struct ListedSession {
  store::SessionRecord session;  // without its key
  std::string email;             // of its user
  std::string deviceName;        // as the device named itself
};

// The signed-in sessions, oldest first: of every user, or of the user with
// this e-mail address when it is not empty.
Result<std::vector<ListedSession>> ListSessions(store::Store& store, std::string_view email);

// Ends a signed-in session, recording a "signout" of its device by the
// operator in its user's account. An unknown or ended session is an error.
Status EndSession(store::Store& store, std::string_view sessionID, int64_t now);

}  // namespace qz::qzd::admin
