// What a handler works with: the request's transaction, the settings, the
// server secret and the time the request arrived.
#pragma once

#include <cstdint>

#include "qz/error.h"
#include "qzd/api/settings.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

struct Context {
  store::Tx& tx;
  const Settings& settings;
  const Bytes& serverSecret;  // keys the decoy values
  int64_t now;                // Unix seconds
};

}  // namespace qz::qzd::api
