// What a handler works with: the request's transaction, the settings, the
// server secret, the decoy verifier, the time the request arrived, the file
// folder and the kind of body its route takes.
//
// A route either only reads, and its handler gets a ReadContext in a read
// transaction that runs beside the writer, or writes, and its handler gets
// a Context in the one write transaction. A handler that reads may still
// need a small write (its session's last use, ending an expired session):
// it asks for it with Later. Such writes run, in order, in a short write
// transaction once the read transaction has closed (in a route that writes,
// at the end of its own transaction), and must hold whatever changed in
// between. The first that fails stops the rest; a refusal replaces the
// reply.
//
// The store may run a transaction more than once (when it conflicted with
// a concurrent one), calling the handler anew each time with nothing of
// the earlier run kept: only the reply of the run that committed is sent.
// What a handler does outside the database it undoes with UndoOnRollback.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qz/big/int.h"
#include "qz/error.h"
#include "qzd/api/request.h"
#include "qzd/api/settings.h"
#include "qzd/files/file_storage.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

using LaterWrite = std::function<Status(store::Tx&)>;
using Undo = std::function<void()>;

// What a route takes as its request body.
enum class RequestBody {
  kNone,    // nothing: a request that carries a body is refused
  kJSON,    // plain JSON, sent before a session exists
  kSealed,  // a JwkMessage under the session's (or the sign-in's SRP) key
  kRaw,     // bytes kept as they came: an upload
};

struct ReadContext {
  store::ReadTx& tx;
  const Settings& settings;
  const Bytes& serverSecret;        // keys the decoy values
  const big::Int& decoyVerifier;    // see decoy.h
  int64_t now;                // Unix seconds
  std::vector<LaterWrite>& later;
  const files::FileStorage* files = nullptr;  // none when the server keeps no files
  RequestBody body = RequestBody::kNone;
  // What the reply's log line tells (request.h); kept even by a refusal.
  LogNotes log = {};

  void Later(LaterWrite write) { later.push_back(std::move(write)); }
};

struct Context : ReadContext {
  // The same transaction as ReadContext::tx, with its writes.
  store::Tx& tx;
  std::vector<Undo>& undo;

  // Undoes something done outside the database (a file put in place) when
  // this run of the transaction does not commit.
  void UndoOnRollback(Undo step) { undo.push_back(std::move(step)); }
};

}  // namespace qz::qzd::api
