/*
 * Runs one AES-GCM message through a single OpenSSL context that lives across calls. A stream
 * comes from Encrypting or Decrypting, takes the pieces in order through Update, and ends with one
 * call of FinishSeal or FinishOpen to match its direction; another message needs a new stream.
 * Piece boundaries do not affect the result: 10 and then 7 bytes give the same output and tag as
 * 17 at once.
 */
#include "qz/crypto/aes_gcm_stream.h"

#include <climits>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "qz/crypto/aes_gcm.h"
#include "qz/crypto/openssl_error.h"

namespace qz::crypto {
namespace {

const unsigned char* uchars(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

const EVP_CIPHER* cipherFor(size_t keySize) {
  switch (keySize) {
    case 16: return EVP_aes_128_gcm();
    case 24: return EVP_aes_192_gcm();
    case 32: return EVP_aes_256_gcm();
    default: return nullptr;
  }
}

}  // namespace

Result<GCMStream> GCMStream::start(std::string_view key, std::string_view nonce, bool encrypting) {
  const EVP_CIPHER* cipher = cipherFor(key.size());
  if (!cipher) return Fail("crypto/aes: invalid key size " + std::to_string(key.size()));
  // OpenSSL gets only a pointer and reads 12 bytes by default, so a shorter nonce would be read
  // past its end.
  if (nonce.size() != kGCMNonceSize) return Fail("cipher: incorrect nonce length given to GCM");
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int ok = !ctx ? 0
           : encrypting ? EVP_EncryptInit_ex2(ctx.get(), cipher, uchars(key), uchars(nonce), nullptr)
                        : EVP_DecryptInit_ex2(ctx.get(), cipher, uchars(key), uchars(nonce), nullptr);
  if (ok != 1) return Fail(OpenSslErrorText("cipher"));
  // The context holds its own copy of the key and nonce by now, so the views need not outlive this
  // call.
  return GCMStream(std::move(ctx), encrypting);
}

Result<GCMStream> GCMStream::Encrypting(std::string_view key, std::string_view nonce) {
  return start(key, nonce, true);
}

Result<GCMStream> GCMStream::Decrypting(std::string_view key, std::string_view nonce) {
  return start(key, nonce, false);
}

// The output is enlarged before the cipher runs, so after an error its size does not tell how much
// was processed.
Status GCMStream::Update(std::string_view in, Bytes& out) {
  size_t start = out.size();
  out.resize(start + in.size());
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  while (!in.empty()) {
    // The length parameter is an int. An input of 3 GiB takes three full pieces and a fourth of 3
    // bytes.
    int n = static_cast<int>(std::min<size_t>(in.size(), INT_MAX / 2));
    int written = 0;
    int ok = encrypting_ ? EVP_EncryptUpdate(ctx_.get(), dst, &written, uchars(in), n)
                         : EVP_DecryptUpdate(ctx_.get(), dst, &written, uchars(in), n);
    if (ok != 1 || written != n) return Fail(OpenSslErrorText("cipher"));
    dst += n;
    in.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<Bytes> GCMStream::FinishSeal() {
  unsigned char tag[kGCMTagSize];
  int tail = 0;
  if (!encrypting_ || EVP_EncryptFinal_ex(ctx_.get(), tag, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_GET_TAG, kGCMTagSize, tag) != 1)
    return Fail(OpenSslErrorText("cipher"));
  return Bytes(reinterpret_cast<const char*>(tag), kGCMTagSize);
}

Status GCMStream::FinishOpen(std::string_view tag) {
  Bytes expected(tag);
  unsigned char scratch[kGCMTagSize];
  int tail = 0;
  // A stream of the wrong direction, a tag of the wrong length and a mismatch share one message.
  // The length is tested before the control call reads 16 bytes from the copy.
  if (encrypting_ || tag.size() != kGCMTagSize ||
      EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_SET_TAG, kGCMTagSize, expected.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx_.get(), scratch, &tail) != 1) {
    ERR_clear_error();
    return Fail("cipher: message authentication failed");
  }
  return {};
}

}  // namespace qz::crypto
