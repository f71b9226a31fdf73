/*
 * Reports the calling thread's earliest OpenSSL error as text and drops the rest.
 */
#include "qz/crypto/openssl_error.h"

#include <openssl/err.h>

namespace qz::crypto {

std::string OpenSslErrorText(std::string_view prefix) {
  std::string reason = "unknown error";
  if (unsigned long code = ERR_get_error(); code != 0) {
    char buffer[256];
    // Longer text is cut to fit the buffer and still null-terminated.
    ERR_error_string_n(code, buffer, sizeof buffer);
    reason = buffer;
  }
  ERR_clear_error();
  return std::string(prefix) + ": " + reason;
}

}  // namespace qz::crypto
