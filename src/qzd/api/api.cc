#include "qzd/api/api.h"

#include <array>
#include <exception>
#include <initializer_list>

#include "qz/crypto/random.h"
#include "qzd/api/body.h"
#include "qzd/api/context.h"
#include "qzd/api/decoy.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/path.h"

namespace qz::qzd::api {
namespace {

using Handler = Result<Response> (*)(Context&, const Request&, const Segments&);

struct Route {
  const char* method;
  std::initializer_list<const char*> pattern;  // "*" matches any one segment
  Handler handler;
};

const std::array<Route, 12> kRoutes{{
    {"GET", {"api", "v2", "auth", "*", "*", "*", "*"}, HandleLookup},
    {"GET", {"api", "v2", "auth", "*", "*", "*", "*", "*"}, HandleLookup},
    {"POST", {"api", "v1", "device"}, HandleRegisterDevice},
    {"PUT", {"api", "v1", "device", "*", "reauthorize"}, HandleReauthorizeDevice},
    {"POST", {"api", "v1", "auth"}, HandleSrpExchange},
    {"POST", {"api", "v2", "auth", "verify"}, HandleVerify},
    {"POST", {"api", "v1", "auth", "mfa"}, HandleTotp},
    {"POST", {"api", "v1", "auth", "duo"}, HandleDuoPush},
    {"POST", {"api", "v1", "auth", "duo", "check"}, HandleDuoCheck},
    {"PUT", {"api", "v1", "session", "signout"}, HandleSignout},
    {"GET", {"api", "v1", "account", "keysets"}, HandleKeySets},
    {"GET", {"check", "1", "0", "CLI", "en", "*", "*"}, HandleUpdateCheck},
}};

bool matches(const Route& route, std::string_view method, const Segments& segments) {
  if (method != route.method || segments.size() != route.pattern.size()) return false;
  size_t i = 0;
  for (const char* part : route.pattern) {
    if (std::string_view(part) != "*" && segments[i] != part) return false;
    ++i;
  }
  return true;
}

Result<Bytes> loadOrMakeSecret(store::Store& store) {
  Bytes secret;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto stored, tx.GetSetting(kServerSecretSetting));
    if (stored && stored->size() == 32) {
      secret = std::move(*stored);
      return {};
    }
    QZ_ASSIGN_OR_RETURN(secret, crypto::RandomBytes(32));
    return tx.PutSetting(kServerSecretSetting, secret);
  }));
  return secret;
}

}  // namespace

Result<std::unique_ptr<Api>> Api::Create(store::Store& store, Settings settings) {
  QZ_ASSIGN_OR_RETURN(Bytes secret, loadOrMakeSecret(store));
  return std::unique_ptr<Api>(new Api(store, std::move(settings), std::move(secret)));
}

Response Api::Handle(const Request& request) const {
  auto segments = PathSegments(request.rawPath);
  if (!segments) return ErrorReply(400, "Malformed request path.");
  const Route* route = nullptr;
  for (const Route& r : kRoutes)
    if (matches(r, request.method, *segments)) route = &r;
  if (!route) return ErrorReply(404, "Not found.");
  // Every body is JSON (or an envelope of it); one nested too deeply is
  // refused here, before it is parsed inside the transaction.
  if (!json::NestingWithin(request.body, kMaxBodyDepth)) return ErrorReply(400, "Malformed request body.");

  Response response;
  Status status = store_.Transact([&](store::Tx& tx) -> Status {
    Context ctx{tx, settings_, secret_, settings_.Now()};
    Result<Response> result = route->handler(ctx, request, *segments);
    if (result) {
      response = std::move(*result);
      return {};
    }
    // A refusal keeps what the handler wrote (failure counters, ended
    // sessions); an internal failure rolls everything back.
    if (result.error().IsQzError()) {
      response = ReplyForError(result.error());
      return {};
    }
    return Fail(result.error());
  });
  if (!status) {
    if (errorSink_) errorSink_(status.error().Text());
    return ReplyForError(status.error());
  }
  return response;
}

}  // namespace qz::qzd::api
