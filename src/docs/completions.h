// The generated part of the shell completions: the command table, in each
// shell's own syntax. The rest of each script is written by hand and reads
// the table, so that a new command completes without touching the scripts.
#pragma once

#include <string_view>

#include "docs/fill_template.h"
#include "qz/error.h"

namespace qz::docs {

enum class Shell { kBash, kZsh, kFish };

// COMMAND_TABLE: a list "_qz_commands" (fish: "__qz_commands") of
// "<name>:<flags>" entries, the command's words and its flags as typed,
// separated by spaces; and "_qz_global_flags" ("__qz_global_flags"), the
// flags of every command. Fails on a name or flag that a shell word could
// not hold as it is.
Result<TemplateValues> CompletionValues(Shell shell);

// COMMAND_TABLE for qzd: a list "_qzd_verbs" ("__qzd_verbs") of
// "<words>:<flags>" entries, from `verbListing`, what "qzd __verbs" prints
// (a line per verb: its words, ":" and its flags as typed).
Result<TemplateValues> QzdCompletionValues(Shell shell, std::string_view verbListing);

}  // namespace qz::docs
