// The manual pages: groff reads them without a warning, and they say what
// the programs themselves print.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "qz/command/command_table.h"
#include "support/process.h"

namespace qz::testing {
namespace {

using ::testing::HasSubstr;

const std::string kDocs = std::string(QZ_BINARY_DIR) + "/docs";

// The page as plain text, as a terminal of 80 columns shows it.
std::string render(const std::string& page) {
  RunResult r = testing::Run("/usr/bin/env", {"groff", "-man", "-Tascii", "-P-c", "-P-b", "-P-u", "-rLL=80n", page});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::string trimmed(std::string line) {
  line.erase(0, line.find_first_not_of(" \t"));
  line.erase(line.find_last_not_of(" \t") + 1);
  return line;
}

class ManPageTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ManPageTest, RendersWithoutWarnings) {
  RunResult r = testing::Run("/usr/bin/env", {"groff", "-ww", "-man", "-z", kDocs + "/" + GetParam()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPageTest, ::testing::Values("qz.1", "qzd.8"));

// Every command under its name, with its help text line by line as
// "qz <command> --help" prints it: nothing lost to roff's escapes.
TEST(QzManPage, ShowsEveryCommandsHelpAsPrinted) {
  std::string page = render(kDocs + "/qz.1");
  for (const auto& entry : command::CommandTable()) {
    std::string name(entry.name);
    SCOPED_TRACE(name);
    size_t at = page.find("\n   qz " + name + "\n");
    ASSERT_NE(at, std::string::npos);
    std::vector<std::string> args;
    for (size_t start = 0, end; start <= name.size(); start = end + 1) {
      end = std::min(name.find(' ', start), name.size());
      args.push_back(name.substr(start, end - start));
    }
    args.push_back("--help");
    std::string help = testing::Run(QzBinary(), args).out;
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = trimmed(help.substr(start, end - start));
      if (line.empty()) continue;
      at = page.find(line, at);
      ASSERT_NE(at, std::string::npos) << "missing: " << line;
    }
  }
}

TEST(QzManPage, NamesTheExitStatusesOfServerReplies) {
  std::string page = render(kDocs + "/qz.1");
  EXPECT_THAT(page, HasSubstr("145    HTTP 401, not authenticated"));
  EXPECT_THAT(page, HasSubstr("173    HTTP 429,"));
}

// Every verb and flag of "qzd --help" is described in the page.
TEST(QzdManPage, DescribesEveryVerbAndFlag) {
  std::string page = render(kDocs + "/qzd.8");
  std::string usage = testing::Run(QzdBinary(), {"--help"}).out;
  ASSERT_THAT(usage, HasSubstr("qzd serve"));
  std::string verbs = page.substr(page.find("\nVERBS\n"));
  // A verb heads its paragraph, alone on its line or before the text.
  std::regex verbLine(R"(\n  qzd ([a-z][a-z-]*(?: [a-z][a-z-]*)?) )");
  for (std::sregex_iterator it(usage.begin(), usage.end(), verbLine), end; it != end; ++it)
    EXPECT_THAT(verbs, ::testing::ContainsRegex("\n {7}" + (*it)[1].str() + "(\n| )")) << "verb " << (*it)[1];
  std::string options = page.substr(page.find("\nOPTIONS\n"));
  std::set<std::string> flags;
  std::regex flag(R"(--[a-z-]+)");
  for (std::sregex_iterator it(usage.begin(), usage.end(), flag), end; it != end; ++it) flags.insert(it->str());
  for (const std::string& f : flags) EXPECT_THAT(options, HasSubstr(f)) << "flag " << f;
}

}  // namespace
}  // namespace qz::testing
