#include "qzd/api/session_id.h"

#include <cctype>

#include "qz/crypto/random.h"
#include "qz/uuid/uuid.h"

namespace qz::qzd::api {

Result<std::string> NewSessionID() {
  QZ_ASSIGN_OR_RETURN(Bytes random, crypto::RandomBytes(16));
  std::string id = uuid::NewFromBytes(random).Short();
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

big::Int SessionMultiplier(std::string_view sessionID) { return big::BigIntFromBytes(sessionID); }

}  // namespace qz::qzd::api
