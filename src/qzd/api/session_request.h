// Sessions as the handlers meet them: sign-in sessions named by the
// session header before sign-in completes, and session requests, which must
// name a live session and carry a valid request MAC. Bodies of session
// requests, and of verification and one-time-password requests, are
// JwkMessages under the session key (key ID = session ID); so are replies.
#pragma once

#include <string>
#include <string_view>

#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"
#include "qzd/store/signin.h"

namespace qz::qzd::api {

// The sign-in session with this ID, if it exists, has neither been idle nor
// lived for too long and is in the expected state; otherwise a 401 refusal (an idle
// session is ended on the way, with a later write).
Result<store::SessionRecord> SigninSession(ReadContext& ctx, std::string_view sessionID,
                                           store::SessionState expected);

enum class SessionUse {
  kSignedIn,      // only an active session
  kSecondFactor,  // an active session or one waiting for its second factor
};

// Checks a session request: the header names a session in a state that
// `use` allows, neither idle nor alive for too long, the MAC matches and
// the request is not a replay (replay.h). Refreshes the
// session's last use with a later write (the record returned has it
// already). Refusals are 401.
Result<store::SessionRecord> OpenSessionRequest(ReadContext& ctx, const Request& request, SessionUse use);

// The session's encryption key: its SRP key under the session ID.
crypto::SymmetricKey SessionKey(const store::SessionRecord& session);

// The plaintext of a body that is a JwkMessage under the session key;
// a 400 refusal when it is not JSON, 401 when it does not decrypt.
Result<std::string> DecryptBody(const store::SessionRecord& session, std::string_view body);

// A 200 reply whose body is the JSON text encrypted under the session key.
Result<Response> EncryptedReply(const store::SessionRecord& session, std::string_view json);

}  // namespace qz::qzd::api
