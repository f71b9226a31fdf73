#include "qzd/api/replay.h"

#include <charconv>
#include <string>

#include "qz/base64/base64.h"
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

// What tells two requests of one ID apart: the MAC (method and URL) and the
// body.
std::string fingerprint(const Request& request) {
  std::string signedParts = request.Header(protocol::kMACHeader) + "\n" + request.body;
  return base64::RawURLEncode(crypto::sha::Sha256(signedParts));
}

}  // namespace

Status RefuseReplay(ReadContext& ctx, const Request& request, std::string_view sessionID) {
  std::optional<int64_t> id = requestID(request);
  if (!id) return Unauthenticated();
  QZ_ASSIGN_OR_RETURN(std::optional<int64_t> newest, ctx.tx.NewestSessionRequest(sessionID));
  if (newest && *id < *newest - kReplayWindowMilliseconds) return Unauthenticated("This request is too old.");

  bool repeatable = request.method == "GET";
  std::string digest = fingerprint(request);
  if (!repeatable) {
    QZ_ASSIGN_OR_RETURN(bool seen, ctx.tx.HasSessionRequest(sessionID, *id, digest));
    if (seen) return Unauthenticated(kReplayed);
  }
  // In a route that only reads, two copies may pass the check above side by
  // side; only the first is recorded, and the other refused.
  ctx.Later([session = std::string(sessionID), id = *id, digest, repeatable](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(bool first, tx.RecordSessionRequest(session, id, digest));
    if (!first && !repeatable) return Unauthenticated(kReplayed);
    return tx.ForgetSessionRequestsBefore(session, id - kReplayWindowMilliseconds);
  });
  return {};
}

}  // namespace qz::qzd::api
