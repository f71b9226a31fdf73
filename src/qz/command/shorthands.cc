/*
 * Prints the configured shorthands that sanitizing leaves unchanged: my_team is printed, my-team
 * is skipped.
 */
#include "qz/command/shorthands.h"

#include <string>

#include "qz/command/signin.h"
#include "qz/client/config/qz_config.h"

namespace qz::command {

int PrintShorthands(std::FILE* out) {
  auto shorthands = client::config::GetShorthands();
  if (!shorthands) return 1;
  for (const std::string& shorthand : *shorthands) {
    // An empty name sanitizes to itself, so it needs its own test.
    if (shorthand.empty() || sanitizedEnvVarName(shorthand) != shorthand) continue;
    std::fprintf(out, "%s\n", shorthand.c_str());
  }
  return 0;
}

}  // namespace qz::command
