// The sign-up and password-change pages' files (HTML, CSS, JavaScript
// modules), built into qzd from src/qzd/web (embed.cmake).
#pragma once

#include <span>
#include <string_view>

namespace qz::qzd::web {

struct WebFile {
  std::string_view name;  // "join.html", "crypto.js", ...
  std::string_view contentType;
  std::string_view body;
};

std::span<const WebFile> Files();

}  // namespace qz::qzd::web
