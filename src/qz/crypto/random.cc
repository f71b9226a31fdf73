/*
 * Returns fresh random bytes from OpenSSL, or an error.
 */
#include "qz/crypto/random.h"

#include <climits>

#include <openssl/rand.h>

#include "qz/crypto/openssl_error.h"

namespace qz::crypto {

Result<Bytes> RandomBytes(size_t count) {
  // RAND_bytes takes its length as an int, so a larger count would not survive the cast below.
  if (count > INT_MAX) return Fail("crypto/rand: request too large");
  Bytes out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    return Fail(OpenSslErrorText("crypto/rand"));
  return out;
}

}  // namespace qz::crypto
