#include "qz/command/templates.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "qz/base64/base64.h"
#include "qz/client/session_store.h"
#include "qz/client/templates.h"
#include "qz/command/command_table.h"
#include "qz/fs/file.h"
#include "qz/json/record.h"
#include "qz/json/writer.h"
#include "qz/unicode/space.h"

namespace qz::command {
namespace {

// One row of the listing.
struct templateRow {
  std::string UUID;
  std::string Name;

  static constexpr auto kJSON = json::Record<templateRow>("Result", json::Member("uuid", &templateRow::UUID),
                                                          json::Member("name", &templateRow::Name));
};

Result<int> listTemplates(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto templates, client::GetTemplates(api));
  // A reply without templates lists none: null.
  std::optional<std::vector<templateRow>> rows;
  for (const auto& t : templates.List) {
    if (!rows) rows.emplace();
    rows->push_back({t.UUID, client::TemplateName(t)});
  }
  PrintLine(json::Encode(rows));
  return 0;
}

Result<int> templateSkeleton(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  const auto positional = inv.Positional();
  if (positional.empty()) return Fail("Missing argument: item type name");
  const std::string& typeName = positional[0];
  QZ_ASSIGN_OR_RETURN(auto templates, client::GetTemplates(api));
  auto skeleton = client::QzItemFromTemplateName(templates, typeName);
  if (!skeleton) return Fail("Item type \"" + typeName + "\" not found.");
  json::Writer w;
  skeleton->WriteJSON(w);
  PrintLine(w.Take());
  return 0;
}

constexpr size_t kReadSize = 4096;

// Splits a descriptor's bytes into lines without their "\n" or "\r\n".
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The lines of a text read before.
  explicit LineReader(std::string text) : pending_(std::move(text)), ended_(true) {}

  // The next line; none at the end of input. A read error is an error, so
  // input cut short is never taken for all of it.
  Result<std::optional<std::string>> Next() {
    for (;;) {
      size_t newline = pending_.find('\n', start_);
      if (newline != std::string::npos) {
        size_t end = newline > start_ && pending_[newline - 1] == '\r' ? newline - 1 : newline;
        return take(end, newline + 1);
      }
      if (ended_) {
        if (start_ == pending_.size()) return std::optional<std::string>();
        return take(pending_.size(), pending_.size());
      }
      QZ_RETURN_IF_ERROR(fill());
    }
  }

 private:
  std::optional<std::string> take(size_t end, size_t next) {
    std::string line = pending_.substr(start_, end - start_);
    start_ = next;
    return line;
  }

  // Drops what was taken and appends one read's worth of bytes.
  Status fill() {
    pending_.erase(0, start_);
    start_ = 0;
    char buffer[kReadSize];
    ssize_t n;
    do {
      n = read(fd_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Fail(std::string("Unable to read the piped input: ") + std::strerror(errno));
    if (n == 0) ended_ = true;
    else pending_.append(buffer, static_cast<size_t>(n));
    return {};
  }

  int fd_ = -1;
  std::string pending_;
  size_t start_ = 0;
  bool ended_ = false;
};

// Each line trimmed of white space and appended without separator, up to
// the first empty line or the end of input.
Result<std::string> joinedLines(LineReader& reader) {
  std::string text;
  for (;;) {
    QZ_ASSIGN_OR_RETURN(std::optional<std::string> line, reader.Next());
    if (!line || line->empty()) break;
    text += unicode::TrimSpace(*line);
  }
  return text;
}

// Standard input to its end, whatever it is: a pipe, a file or a terminal.
Result<std::string> readStandardInput() {
  std::string text;
  char buffer[kReadSize];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("Unable to read standard input: ") + std::strerror(errno));
    if (n == 0) return text;
    if (text.size() + static_cast<size_t>(n) > fs::kMaxReadFileBytes)
      return Fail("Unable to read standard input: it holds more than " + std::to_string(fs::kMaxReadFileBytes) +
                  " bytes");
    text.append(buffer, static_cast<size_t>(n));
  }
}

// What --details-file names is read as piped input is: the file's lines
// up to the first empty one.
Result<int> encode(Invocation& inv) {
  const std::optional<std::string> path = inv.CheckFlag("details-file");
  std::string text;
  if (path) {
    QZ_ASSIGN_OR_RETURN(std::string content, ReadDetailsFile(*path));
    LineReader reader(std::move(content));
    QZ_ASSIGN_OR_RETURN(text, joinedLines(reader));
  } else {
    QZ_ASSIGN_OR_RETURN(text, readFromPipe());
  }
  PrintLine(base64::RawURLEncode(text));
  return 0;
}

constexpr Command kRows[] = {
    {.name = "encode",
     .flags = "--details-file=",
     .synopsis = "Encodes item JSON before uploading using qz create item.",
     .help = "\n"
             "\tUsage: qz encode\n"
             "\t\n"
             "\tInput to be encoded will be read from stdin\n"
             "\tOutput will be base64url encoded bytes of the input string\n"
             "\t",
     .run = encode},
    {.name = "get template",
     .flags = "--account= --session=",
     .synopsis = "Get item template.",
     .help = "Usage: qz get template [options]\n"
             "\n"
             "The qz get template command returns a item template.\n"
             "\n"
             "Options:\n"
             "  item-type-name (example: \"login\" or \"credit card\")",
     .run = templateSkeleton},
    {.name = "list templates",
     .flags = "--account= --session=",
     .synopsis = "Get a list of templates.",
     .help = "Usage: qz list templates your-session-token",
     .run = listTemplates},
};

}  // namespace

Result<std::string> readFromPipe(int fd) {
  if (!client::IsPipe(fd)) return Fail("No input found in pipe");
  LineReader reader(fd);
  return joinedLines(reader);
}

Result<std::string> ReadDetailsFile(const std::string& path) {
  if (path.empty()) return Fail("Flag --details-file needs the path of a file, or - for standard input");
  if (path == "-") return readStandardInput();
  return fs::ReadFile(path);
}

constinit const std::span<const Command> kTemplateCommands = kRows;

}  // namespace qz::command
