// The system's cryptographic random source.
#pragma once

#include <cstddef>

#include "qz/error.h"

namespace qz::crypto {

// `count` random bytes; the source's failure is an error value.
Result<Bytes> RandomBytes(size_t count);

}  // namespace qz::crypto
