/*
 * Turns the decoded JSON form back into a live session, keeping the stored creation time and
 * initial ID so that request numbering continues.
 */
#include "qz/client/session/session_file.h"

#include "qz/base64/base64.h"
#include "qz/client/session/session.h"

namespace qz::client::session {

Result<QzSession> SessionFile::ToQzSession() const {
  QZ_ASSIGN_OR_RETURN(SecretBytes rawKey, base64::RawURLDecode(EncodedKey));
  QZ_ASSIGN_OR_RETURN(SecretBytes muk, base64::RawURLDecode(EncodedMUK));
  return QzSession(RawURL, UUID, std::move(rawKey), std::move(muk), TimeCreated, InitialRequestID);
}

}  // namespace qz::client::session
