// qz_docs: writes the manual pages and shell completions of qz and qzd from
// their templates and the programs' own texts, at build time.
//
//   qz_docs qz.1 TEMPLATE OUTPUT
//   qz_docs qzd.8 TEMPLATE OUTPUT QZD   (QZD: the qzd program, asked for its usage)
//   qz_docs bash|zsh|fish TEMPLATE OUTPUT
//   qz_docs qzd-bash|qzd-zsh|qzd-fish TEMPLATE OUTPUT QZD   (asked for its verbs)
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "docs/completions.h"
#include "docs/fill_template.h"
#include "docs/man_pages.h"
#include "qz/fs/file.h"

namespace {

using qz::Result;
using qz::docs::TemplateValues;

// What "<program> <argument>" prints on standard output.
Result<std::string> outputOf(const std::string& program, std::string_view argument) {
  if (program.find('\'') != std::string::npos) return qz::Fail("unexpected quote in " + program);
  std::string command = "'" + program + "' " + std::string(argument);
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return qz::Fail("cannot run " + program);
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0 || out.empty()) return qz::Fail(program + " " + std::string(argument) + " failed");
  return out;
}

Result<TemplateValues> valuesFor(std::string_view kind, const std::vector<std::string>& extra) {
  using qz::docs::Shell;
  if (kind == "qz.1") return qz::docs::QzManValues();
  if (kind == "qzd.8" || kind.starts_with("qzd-")) {
    if (extra.size() != 1) return qz::Fail(std::string(kind) + " needs the qzd program");
    if (kind == "qzd.8") {
      QZ_ASSIGN_OR_RETURN(std::string usage, outputOf(extra[0], "--help"));
      return qz::docs::QzdManValues(usage);
    }
    QZ_ASSIGN_OR_RETURN(std::string verbs, outputOf(extra[0], "__verbs"));
    if (kind == "qzd-bash") return qz::docs::QzdCompletionValues(Shell::kBash, verbs);
    if (kind == "qzd-zsh") return qz::docs::QzdCompletionValues(Shell::kZsh, verbs);
    if (kind == "qzd-fish") return qz::docs::QzdCompletionValues(Shell::kFish, verbs);
  }
  if (kind == "bash") return qz::docs::CompletionValues(Shell::kBash);
  if (kind == "zsh") return qz::docs::CompletionValues(Shell::kZsh);
  if (kind == "fish") return qz::docs::CompletionValues(Shell::kFish);
  return qz::Fail("unknown kind " + std::string(kind));
}

qz::Status generate(const std::vector<std::string>& args) {
  if (args.size() < 3)
    return qz::Fail("usage: qz_docs qz.1|qzd.8|bash|zsh|fish|qzd-bash|qzd-zsh|qzd-fish TEMPLATE OUTPUT [QZD]");
  QZ_ASSIGN_OR_RETURN(TemplateValues values, valuesFor(args[0], {args.begin() + 3, args.end()}));
  QZ_ASSIGN_OR_RETURN(std::string text, qz::fs::ReadFile(args[1]));
  QZ_ASSIGN_OR_RETURN(std::string filled, qz::docs::FillTemplate(text, values));
  return qz::fs::WriteFileAtomic(args[2], filled, 0644);
}

}  // namespace

int main(int argc, char** argv) {
  auto done = generate(std::vector<std::string>(argv + 1, argv + argc));
  if (!done) {
    std::fprintf(stderr, "qz_docs: %s\n", done.error().Text().c_str());
    return 1;
  }
  return 0;
}
