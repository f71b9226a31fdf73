#include "qzd/api/replay.h"

#include <charconv>
#include <optional>
#include <string>

#include "qz/base64/base64.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/sha/sha.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qzd/api/error_reply.h"

namespace qz::qzd::api {
namespace {

constexpr char kReplayed[] = "This request has already been received.";

std::optional<int64_t> requestID(const Request& request) {
  auto header = protocol::ParseMACHeader(request.Header(protocol::kMACHeader));
  if (!header) return std::nullopt;
  const std::string& text = header->RequestID;
  int64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

std::string digest(std::string_view text) { return base64::RawURLEncode(crypto::sha::Sha256(text)); }

// A sealed body's IV and ciphertext, decoded, so that the same envelope
// written with other spacing, members or padding is still the same body.
// A body that does not decode is no envelope; it will not open either.
Result<std::string> sealedBody(const Request& request) {
  auto message = crypto::jwk::InitJwkMessage(request.body);
  if (!message) return BadRequest("The request body is not an encrypted message.");
  auto iv = base64::RawURLDecode(message->iv);
  auto data = base64::RawURLDecode(message->data);
  if (!iv || !data) return BadRequest("The request body is not an encrypted message.");
  return digest(*iv + "|" + *data);
}

}  // namespace

Status RefuseReplay(ReadContext& ctx, const Request& request, std::string_view sessionID) {
  std::optional<int64_t> id = requestID(request);
  if (!id) return Unauthenticated();
  QZ_ASSIGN_OR_RETURN(std::optional<int64_t> newest, ctx.tx.NewestSessionRequest(sessionID));
  if (newest && *id < *newest - kReplayWindowMilliseconds) return Unauthenticated("This request is too old.");

  bool repeatable = request.method == "GET";
  std::optional<std::string> body;
  if (ctx.body == RequestBody::kSealed && !request.body.empty()) {
    QZ_ASSIGN_OR_RETURN(body, sealedBody(request));
  }
  // A GET is only ever refused as too old, so it is remembered only to move
  // the newest ID on, and only once it is a step past it: most GETs write
  // nothing. What is refused as too old so lags by less than the step.
  if (repeatable && newest && *id <= *newest + kNewestStepMilliseconds) return {};
  // The ID and MAC, and the sealed body that came with them if any.
  std::string fingerprint = digest(request.Header(protocol::kMACHeader) + "\n" + body.value_or(""));
  if (!repeatable) {
    QZ_ASSIGN_OR_RETURN(bool seen, body ? ctx.tx.HasSessionBody(sessionID, *body)
                                        : ctx.tx.HasSessionRequest(sessionID, *id, fingerprint));
    if (seen) return Unauthenticated(kReplayed);
  }
  // In a route that only reads, two copies may pass the check above side by
  // side; only the first is recorded, and the other refused.
  ctx.Later([session = std::string(sessionID), id = *id, fingerprint, body, repeatable](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(bool first, tx.RecordSessionRequest(session, id, fingerprint));
    if (body) {
      QZ_ASSIGN_OR_RETURN(bool firstBody, tx.RecordSessionBody(session, *body));
      first = first && firstBody;
    }
    if (!first && !repeatable) return Unauthenticated(kReplayed);
    return tx.ForgetSessionRequestsBefore(session, id - kReplayWindowMilliseconds);
  });
  return {};
}

}  // namespace qz::qzd::api
