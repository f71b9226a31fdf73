#include "qzd/api/api.h"

#include "qz/crypto/random.h"
#include "qz/protocol/endpoints.h"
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
  const protocol::Endpoint& endpoint;
  Handler handler;
};

// One row per endpoint served; the endpoints' methods and paths are the
// protocol's.
const Route kRoutes[] = {
    {protocol::kLookup, HandleLookup},
    {protocol::kLookupForUser, HandleLookup},
    {protocol::kDevice, HandleRegisterDevice},
    {protocol::kReauthorize, HandleReauthorizeDevice},
    {protocol::kAuth, HandleSrpExchange},
    {protocol::kVerify, HandleVerify},
    {protocol::kMFA, HandleTotp},
    {protocol::kDuo, HandleDuoPush},
    {protocol::kCheckDuo, HandleDuoCheck},
    {protocol::kSignout, HandleSignout},
    {protocol::kKeySets, HandleKeySets},
    {protocol::kUpdateCheck, HandleUpdateCheck},
};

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
    if (!route && protocol::Matches(r.endpoint, request.method, *segments)) route = &r;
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
