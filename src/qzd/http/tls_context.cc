/*
 * Builds the server's SSL_CTX, owned by a TLSContext from its creation so that each failed step
 * frees it, and reports any failure in the setup chain as one error.
 */
#include "qzd/http/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace qz::qzd::http {

void TLSContextFree::operator()(SSL_CTX* context) const { SSL_CTX_free(context); }

Result<TLSContext> NewTLSServerContext(const TLSFiles& files) {
  ERR_clear_error();
  TLSContext context(SSL_CTX_new(TLS_server_method()));
  bool ok = context && SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) == 1 &&
            SSL_CTX_use_certificate_chain_file(context.get(), files.certificate.c_str()) == 1 &&
            SSL_CTX_use_PrivateKey_file(context.get(), files.privateKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
            SSL_CTX_check_private_key(context.get()) == 1;
  ERR_clear_error();
  if (!ok) return Fail("cannot use the TLS certificate and key");
  // A retried write may then pass its data from another address, and a write can return after part
  // of it, which lets ServerStream::Write advance `sent`.
  SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
  return context;
}

}  // namespace qz::qzd::http
