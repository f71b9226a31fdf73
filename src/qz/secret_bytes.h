// Bytes of a secret (a password, a key, the SRP x): every buffer that held
// them is overwritten before it is freed, also the buffers left behind as
// they grow, so no copy lingers in freed memory.
#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz {

// std::allocator that wipes what it frees.
template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) noexcept {
    OPENSSL_cleanse(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// A vector rather than a string: a string keeps short contents inside the
// object, where moves and growth leave copies that no allocator sees.
class SecretBytes {
 public:
  SecretBytes() = default;
  SecretBytes(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBytes(const char* bytes) : SecretBytes(std::string_view(bytes)) {}
  SecretBytes(const Bytes& bytes) : SecretBytes(std::string_view(bytes)) {}
  // Takes the bytes over and wipes the string they came in.
  SecretBytes(Bytes&& bytes) : SecretBytes(std::string_view(bytes)) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
  }

  std::string_view View() const { return {bytes_.data(), bytes_.size()}; }
  operator std::string_view() const { return View(); }
  const char* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  void push_back(char c) { bytes_.push_back(c); }
  void pop_back() { bytes_.pop_back(); }
  void Append(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // Wipes the bytes at once; the buffer is kept for reuse.
  void clear() {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

  friend bool operator==(const SecretBytes& a, std::string_view b) { return a.View() == b; }

 private:
  std::vector<char, WipingAllocator<char>> bytes_;
};

}  // namespace qz
