// The account server's API: routes a request to its handler and runs the
// handler in a store transaction, a read transaction for the routes that
// only read (see context.h). Holds no per-request state, so any number of
// threads (and processes sharing the store) can serve at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qz/big/int.h"
#include "qz/error.h"
#include "qzd/api/request.h"
#include "qzd/api/settings.h"
#include "qzd/files/file_storage.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

class API {
 public:
  // Loads the server secret from the store, making it on first start, and
  // makes the decoy verifier from it; opens where the settings keep files
  // (making the folder when missing).
  static Result<std::unique_ptr<API>> Create(store::Store& store, Settings settings);

  // Never fails: refusals and internal failures become error replies.
  Response Handle(const Request& request) const;

  // Checks the head of a request whose body of `bodyBytes` has not been
  // received yet (an upload's), in a read transaction: the reply that
  // refuses it, or none when its body may come. Writes nothing; Handle
  // checks the whole request again.
  std::optional<Response> VetHead(const Request& head, uint64_t bodyBytes) const;

  // Receives the text of internal failures (store errors and the like),
  // which the reply does not reveal. Silent when not set.
  void SetErrorSink(std::function<void(std::string_view)> sink) { errorSink_ = std::move(sink); }

  // The download address the update check offers when the settings name
  // none (the server's own base URL). Call before serving.
  void SetDefaultUpdateURL(std::string url) {
    if (settings_.updateURL.empty()) settings_.updateURL = std::move(url);
  }

  const Settings& settings() const { return settings_; }
  // Where uploaded files are kept; none when the settings name no place.
  const files::FileStorage* files() const { return files_.get(); }

 private:
  API(store::Store& store, Settings settings, Bytes secret, big::Int decoyVerifier,
      std::unique_ptr<files::FileStorage> files)
      : store_(store),
        settings_(std::move(settings)),
        secret_(std::move(secret)),
        decoyVerifier_(std::move(decoyVerifier)),
        files_(std::move(files)) {}

  // Removes what no sign-in will use again, at most once a minute (or once
  // per session idle limit, when shorter) in each process.
  void sweepWhenDue(int64_t now) const;

  store::Store& store_;
  Settings settings_;
  Bytes secret_;
  big::Int decoyVerifier_;
  std::unique_ptr<files::FileStorage> files_;
  std::function<void(std::string_view)> errorSink_;
  mutable std::atomic<int64_t> lastSweep_{0};
};

}  // namespace qz::qzd::api
