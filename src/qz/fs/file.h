// Files written whole: a crash or a concurrent writer never leaves a
// truncated file behind; the last writer wins.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "qz/error.h"

namespace qz::fs {

// Writes the content to a new temporary file in the same folder, created
// with `mode`, then renames it over `path`.
Status WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode);

// The whole content of a file; the error names the path.
Result<std::string> ReadFile(const std::string& path);

// Creates the folder and its missing parents with `mode`.
Status MakeDirs(const std::string& path, mode_t mode);

}  // namespace qz::fs
