// Test files of a varied byte pattern, so that a piece lost, moved or sent
// twice shows, written and checked a piece at a time.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace qz::testing {

// The i-th byte of a test file.
inline char PatternByte(uint64_t i) { return static_cast<char>((i * 131 + i / 65536) & 0xff); }

inline void WritePattern(const std::string& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string piece;
  for (uint64_t at = 0; at < size; at += piece.size()) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(1 << 20, size - at)));
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = PatternByte(at + i);
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

// Whether the bytes are exactly the pattern of `size` bytes; names the
// first that differs rather than printing them.
inline ::testing::AssertionResult IsPattern(std::string_view bytes, uint64_t size) {
  if (bytes.size() != size) return ::testing::AssertionFailure() << bytes.size() << " bytes, not " << size;
  for (uint64_t i = 0; i < size; ++i)
    if (bytes[i] != PatternByte(i)) return ::testing::AssertionFailure() << "byte " << i << " differs";
  return ::testing::AssertionSuccess();
}

// Whether the file holds exactly the pattern of `size` bytes, read a piece
// at a time.
inline ::testing::AssertionResult FileIsPattern(const std::string& path, uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "cannot read " << path;
  std::string piece(1 << 20, '\0');
  uint64_t at = 0;
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    const auto got = static_cast<uint64_t>(in.gcount());
    if (at + got > size) return ::testing::AssertionFailure() << "more than " << size << " bytes";
    for (uint64_t i = 0; i < got; ++i)
      if (piece[i] != PatternByte(at + i)) return ::testing::AssertionFailure() << "byte " << at + i << " differs";
    at += got;
  }
  if (at != size) return ::testing::AssertionFailure() << at << " bytes, not " << size;
  return ::testing::AssertionSuccess();
}

}  // namespace qz::testing
