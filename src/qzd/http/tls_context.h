// The server's TLS settings: its certificate chain and key, TLS 1.2 or
// newer, and writes that may end part-way, as a non-blocking server needs.
#pragma once

#include <memory>
#include <string>

#include "qz/error.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace qz::qzd::http {

struct TLSFiles {
  std::string certificate;  // PEM
  std::string privateKey;   // PEM
};

struct TLSContextFree {
  void operator()(SSL_CTX* context) const;
};
using TLSContext = std::unique_ptr<SSL_CTX, TLSContextFree>;

Result<TLSContext> NewTLSServerContext(const TLSFiles& files);

}  // namespace qz::qzd::http
