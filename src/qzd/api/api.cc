#include "qzd/api/api.h"

#include <algorithm>
#include <chrono>

#include "qz/crypto/random.h"
#include "qz/protocol/endpoints.h"
#include "qzd/api/body.h"
#include "qzd/api/context.h"
#include "qzd/api/decoy.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/health_handler.h"
#include "qzd/api/path.h"
#include "qzd/api/web_pages.h"
#include "qzd/files/database_files.h"
#include "qzd/files/file_folder.h"

namespace qz::qzd::api {
namespace {

using ReadHandler = Result<Response> (*)(ReadContext&, const Request&, const RequestPath&);
using WriteHandler = Result<Response> (*)(Context&, const Request&, const RequestPath&);

// What a route's handler does to the store: exactly one of the two is set.
struct Access {
  ReadHandler reads = nullptr;    // runs in a read transaction
  WriteHandler writes = nullptr;  // runs in the write transaction
};
constexpr Access Reads(ReadHandler handler) { return Access{handler, nullptr}; }
constexpr Access Writes(WriteHandler handler) { return Access{nullptr, handler}; }

// Checks a request's head before its body is received (VetHead).
using HeadCheck = Status (*)(ReadContext&, const Request& head, uint64_t bodyBytes);

struct Route {
  const protocol::Endpoint& endpoint;
  Access access;
  RequestBody body = RequestBody::kNone;
  HeadCheck head = nullptr;  // none: any head may send its body
};

// One row per endpoint served; the endpoints' methods and paths are the
// protocol's.
const Route kRoutes[] = {
    {protocol::kLookup, Writes(HandleLookup)},
    {protocol::kLookupForUser, Writes(HandleLookup)},
    {protocol::kDevice, Writes(HandleRegisterDevice), RequestBody::kJSON},
    {protocol::kReauthorize, Writes(HandleReauthorizeDevice)},
    {protocol::kAuth, Reads(HandleSRPExchange), RequestBody::kJSON},
    {protocol::kVerify, Writes(HandleVerify), RequestBody::kSealed},
    {protocol::kMFA, Writes(HandleTOTP), RequestBody::kSealed},
    {protocol::kDuo, Writes(HandleDuoPush), RequestBody::kSealed},
    {protocol::kCheckDuo, Writes(HandleDuoCheck), RequestBody::kSealed},
    {protocol::kJoinInvitation, Writes(HandleJoinInvitation), RequestBody::kJSON},
    {protocol::kJoin, Writes(HandleJoin), RequestBody::kJSON},
    {protocol::kChangePassword, Writes(HandleChangePassword), RequestBody::kSealed},
    {protocol::kSignout, Writes(HandleSignout)},
    {protocol::kKeySets, Reads(HandleKeySets)},
    {protocol::kAccountInfo, Reads(HandleAccountInfo)},
    {protocol::kAccountOverview, Reads(HandleAccountOverview)},
    {protocol::kUser, Reads(HandleUser)},
    {protocol::kGroup, Reads(HandleGroup)},
    {protocol::kEvents, Reads(HandleEvents)},
    {protocol::kUsers, Reads(HandleUsers)},
    {protocol::kSuspend, Writes(HandleSuspend)},
    {protocol::kReactivate, Writes(HandleReactivate)},
    {protocol::kPerson, Writes(HandleDeletePerson)},
    {protocol::kCreateGroup, Writes(HandleCreateGroup), RequestBody::kSealed},
    {protocol::kDeleteGroup, Writes(HandleDeleteGroup)},
    {protocol::kAddMemberToGroup, Writes(HandleAddMemberToGroup), RequestBody::kSealed},
    {protocol::kRemoveMemberFromGroup, Writes(HandleRemoveMemberFromGroup)},
    {protocol::kUpload, Writes(HandleUpload), RequestBody::kRaw, VetUploadHead},
    {protocol::kDownload, Reads(HandleDownload)},
    {protocol::kGetVaults, Reads(HandleGetVaults)},
    {protocol::kPostVault, Writes(HandlePostVault), RequestBody::kSealed},
    {protocol::kDeleteVault, Writes(HandleDeleteVault)},
    {protocol::kAddUserVaultAccess, Writes(HandleAddUserVaultAccess), RequestBody::kSealed},
    {protocol::kRemoveUserVaultAccess, Writes(HandleRemoveUserVaultAccess)},
    {protocol::kOverviews, Reads(HandleOverviews)},
    {protocol::kItem, Reads(HandleItem)},
    {protocol::kUpdateVaultItems, Writes(HandleUpdateVaultItems), RequestBody::kSealed},
    {protocol::kTemplates, Reads(HandleTemplates)},
    {protocol::kUpdateCheck, Reads(HandleUpdateCheck)},
    {kHealth, Reads(HandleHealth)},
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

// Turns a handler's result into the reply. A refusal keeps what was
// written so far (failure counters, ended sessions); an internal failure
// is returned, and rolls everything back.
Status settle(Result<Response> result, Response& response) {
  if (result) {
    response = std::move(*result);
    return {};
  }
  if (!result.error().IsQzError()) return Fail(result.error());
  response = ReplyForError(result.error());
  return {};
}

// The writes that the handler asked for with Later, in order; the first
// that fails stops the rest.
Status runLater(store::Tx& tx, const std::vector<LaterWrite>& later, Response& response) {
  for (const LaterWrite& write : later) {
    Status written = write(tx);
    if (!written) return settle(std::unexpected(written.error()), response);
  }
  return {};
}

struct Routed {
  const Route* route = nullptr;  // none when no route serves the request
  RequestPath path;
};

// The route that serves the request, and its path as the route names it.
// A path that does not decode is an error.
Result<Routed> routeOf(const Request& request) {
  QZ_ASSIGN_OR_RETURN(std::vector<std::string> segments, PathSegments(request.rawPath));
  for (const Route& r : kRoutes) {
    if (request.method != r.endpoint.method) continue;
    if (auto named = protocol::MatchPath(r.endpoint, segments))
      return Routed{&r, RequestPath(std::move(segments), std::move(*named))};
  }
  return Routed{};
}

}  // namespace

Result<std::unique_ptr<API>> API::Create(store::Store& store, Settings settings) {
  QZ_ASSIGN_OR_RETURN(Bytes secret, loadOrMakeSecret(store));
  QZ_ASSIGN_OR_RETURN(big::Int decoyVerifier, DecoyVerifier(secret));
  std::unique_ptr<files::FileStorage> files;
  if (settings.filesInDatabase) {
    QZ_ASSIGN_OR_RETURN(auto inDatabase, files::DatabaseFiles::Open(settings.filesFolder));
    files = std::make_unique<files::DatabaseFiles>(std::move(inDatabase));
  } else if (!settings.filesFolder.empty()) {
    QZ_ASSIGN_OR_RETURN(auto folder, files::FileFolder::Open(settings.filesFolder));
    files = std::make_unique<files::FileFolder>(std::move(folder));
  }
  return std::unique_ptr<API>(
      new API(store, std::move(settings), std::move(secret), std::move(decoyVerifier), std::move(files)));
}

void API::sweepWhenDue(int64_t now) const {
  int64_t last = lastSweep_.load();
  int64_t interval = std::min<int64_t>(60, settings_.sessionIdleSeconds);
  if (now - last < interval || !lastSweep_.compare_exchange_strong(last, now)) return;
  // Its own short transaction, apart from any request's: inside the
  // lookups, it made concurrent sign-ins conflict with one another on
  // PostgreSQL (each deleted from the tables the others wrote).
  Status swept = store_.Transact([&](store::Tx& tx) -> Status {
    int64_t stale = now - 2 * settings_.sessionIdleSeconds;
    QZ_RETURN_IF_ERROR(tx.DeleteSessionsIdleSince(stale));
    QZ_RETURN_IF_ERROR(tx.ForgetPendingDevicesSeenBefore(stale));
    return tx.DeleteSigninFailuresBefore(now - settings_.signinFailureWindowSeconds);
  });
  // Left for the next time: nothing depends on it being done now.
  if (!swept && errorSink_) errorSink_("sweeping sign-in records: " + swept.error().Text());
}

Response API::Handle(const Request& request) const {
  // The pages need no store: they are answered before anything else.
  if (auto page = ServeWebPage(request)) return std::move(*page);
  sweepWhenDue(settings_.Now());
  auto routed = routeOf(request);
  if (!routed) return ErrorReply(400, "Malformed request path.");
  const Route* route = routed->route;
  if (!route) return ErrorReply(404, "Not found.");
  // A body where none belongs is refused: nothing reads it, and what the
  // request MAC does not sign must not make a request look new.
  bool hasBody = !request.body.empty() || !request.bodyFile.empty();
  if (route->body == RequestBody::kNone && hasBody) return ErrorReply(400, "This request takes no body.");
  // Every other body but an upload's is JSON (or an envelope of it); one
  // nested too deeply is refused here, before it is parsed inside the
  // transaction.
  bool jsonBody = route->body != RequestBody::kRaw;
  if (jsonBody && !json::NestingWithin(request.body, kMaxBodyDepth)) return ErrorReply(400, "Malformed request body.");

  // Each run of a transaction starts afresh: the store runs one again
  // after a conflict with a concurrent one.
  Response response;
  std::vector<LaterWrite> later;
  std::vector<Undo> undo;
  auto undoRun = [&undo] {
    for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
    undo.clear();
  };
  const int64_t now = settings_.Now();
  // How long the store took, and how often it ran a transaction again.
  int runs = 0, transactions = 0;
  const auto storeStart = std::chrono::steady_clock::now();
  Status status;
  if (route->access.reads) {
    ++transactions;
    status = store_.Read([&](store::ReadTx& tx) -> Status {
      ++runs;
      later.clear();
      ReadContext ctx{tx, settings_, secret_, decoyVerifier_, now, later, files(), route->body};
      Status settled = settle(route->access.reads(ctx, request, routed->path), response);
      response.log = ctx.log;
      return settled;
    });
    if (status && !later.empty()) {
      const Response read = response;
      ++transactions;
      status = store_.Transact([&](store::Tx& tx) {
        ++runs;
        response = read;
        return runLater(tx, later, response);
      });
    }
  } else {
    ++transactions;
    status = store_.Transact([&](store::Tx& tx) -> Status {
      ++runs;
      undoRun();
      later.clear();
      Context ctx{{tx, settings_, secret_, decoyVerifier_, now, later, files(), route->body}, tx, undo};
      QZ_RETURN_IF_ERROR(settle(route->access.writes(ctx, request, routed->path), response));
      response.log = ctx.log;
      return runLater(tx, later, response);
    });
    if (!status) undoRun();
  }
  response.log.method = route->endpoint.method;
  response.log.route = route->endpoint.path;
  response.log.storeMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - storeStart).count();
  response.log.storeRetries = runs - transactions;
  if (!status) {
    if (errorSink_) errorSink_(status.error().Text());
    Response failed = ReplyForError(status.error());
    failed.log = response.log;
    failed.log.signedIn = false;
    return failed;
  }
  return response;
}

std::optional<Response> API::VetHead(const Request& head, uint64_t bodyBytes) const {
  auto routed = routeOf(head);
  const Route* route = routed ? routed->route : nullptr;
  // Handle answers what no route checks, once the body is there.
  if (!route || !route->head) return std::nullopt;
  std::optional<Response> refusal;
  // The writes a check asks for (a session's last use, a request ID to
  // remember) are the request's own, made when it is handled.
  std::vector<LaterWrite> later;
  Status status = store_.Read([&](store::ReadTx& tx) -> Status {
    ReadContext ctx{tx, settings_, secret_, decoyVerifier_, settings_.Now(), later, files(), route->body};
    Status passed = route->head(ctx, head, bodyBytes);
    if (passed || !passed.error().IsQzError()) return passed;
    refusal = ReplyForError(passed.error());
    return {};
  });
  if (!status) {
    if (errorSink_) errorSink_(status.error().Text());
    return ReplyForError(status.error());
  }
  return refusal;
}

}  // namespace qz::qzd::api
