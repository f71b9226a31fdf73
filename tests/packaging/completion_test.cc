// The shell completions, loaded into real shells: bash and fish are asked
// for the completions of partial command lines, zsh checks the syntax.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"

namespace qz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string kDocs = std::string(QZ_BINARY_DIR) + "/docs";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

// A home whose configuration file knows two accounts and one whose
// shorthand, written by hand, no session variable can be named after; and a
// PATH that finds the built qz first.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    testing::Run("/bin/mkdir", {"-m", "700", home_.path() + "/.qz"});
    WriteFile(home_.path() + "/.qz/config", R"json({
	"latest_signin": "work",
	"accounts": [
		{"shorthand": "home", "url": "https://home.example.com", "email": "a@example.com", "accountKey": "", "userUUID": ""},
		{"shorthand": "work", "url": "https://work.example.com", "email": "b@example.com", "accountKey": "", "userUUID": ""},
		{"shorthand": "x $(touch oops)", "url": "https://x.example.com", "email": "c@example.com", "accountKey": "", "userUUID": ""}
	]
})json");
  }

  RunResult shell(const std::vector<std::string>& args) const {
    RunOptions options;
    options.env = EnvWith({"HOME=" + home_.path(), "PATH=" + std::string(QZ_BINARY_DIR) + ":" + getenv("PATH")});
    return testing::Run("/usr/bin/env", args, options);
  }

  // The completions bash offers for the line, the cursor at its end, as the
  // function registered for qz leaves them in COMPREPLY.
  std::vector<std::string> bash(const std::string& line) const {
    std::string script = R"(
      source "$1"
      COMP_LINE=$2
      COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<<"$COMP_LINE"
      [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      registration=$(complete -p qz) || exit 1
      function=${registration#*-F }
      "${function%% *}" qz "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf '%s\n' "${COMPREPLY[@]}"
    )";
    RunResult r = shell({"bash", "--norc", "--noprofile", "-c", script, "bash", kDocs + "/qz.bash", line});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = lines(r.out);
    if (out == std::vector<std::string>{""}) out.clear();
    return out;
  }

  // What fish completes for the line, without descriptions.
  std::vector<std::string> fish(const std::string& line) const {
    RunResult r = shell({"fish", "--no-config", "-c", "source $argv[1]; complete -C $argv[2]", kDocs + "/qz.fish",
                         line});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return lines(r.out);
  }

  // The subcommands that "qz <container> --help" lists.
  std::vector<std::string> subcommands(const std::string& container) const {
    RunResult help = testing::Run(QzBinary(), {container, "--help"});
    std::vector<std::string> words;
    std::vector<std::string> all = lines(help.out);
    auto heading = std::ranges::find(all, "Subcommands:");
    for (auto it = heading + 1; it != all.end(); ++it)
      if (it->starts_with("    ")) words.push_back(it->substr(4, it->find(' ', 4) - 4));
    return words;
  }

 private:
  TempDir home_;
};

const std::vector<std::string> kGetItemFlags{"--account=", "--session=", "--vault=", "--field=", "--help",
                                             "--log-file=", "--log-level=", "--log-output="};

TEST_F(ShellTest, BashCompletesCommandWordsWordByWord) {
  EXPECT_THAT(bash("qz ge"), ElementsAre("get"));
  EXPECT_THAT(bash("qz get "), ElementsAreArray(subcommands("get")));
  EXPECT_THAT(bash("qz list i"), ElementsAre("items"));
  EXPECT_THAT(bash("qz -"), ElementsAre("--help", "--version"));
  // After an argument or a flag, the dispatcher reads no more command words.
  EXPECT_THAT(bash("qz get item x "), IsEmpty());
  EXPECT_THAT(bash("qz get --vault=x "), IsEmpty());
  EXPECT_THAT(bash("qz nosuch "), IsEmpty());
}

TEST_F(ShellTest, BashCompletesTheFlagsOfTheCommandNamed) {
  EXPECT_THAT(bash("qz get item --"), ElementsAreArray(kGetItemFlags));
  EXPECT_THAT(bash("qz list items --inc"), ElementsAre("--include-trash"));
  EXPECT_THAT(bash("qz signin --o"), ElementsAre("--output="));
  // signin takes the account as an argument and reads no --account flag.
  EXPECT_THAT(bash("qz signin --acc"), IsEmpty());
}

TEST_F(ShellTest, BashCompletesAccountShorthandsFromTheConfiguration) {
  // Bash replaces only what follows the "=".
  EXPECT_THAT(bash("qz get item --account="), ElementsAre("home", "work"));
  EXPECT_THAT(bash("qz list vaults --account=w"), ElementsAre("work"));
  EXPECT_THAT(bash("qz encode --account="), IsEmpty());
}

TEST_F(ShellTest, FishCompletesLikeBash) {
  EXPECT_THAT(fish("qz ge"), ElementsAre("get"));
  EXPECT_THAT(fish("qz get "), ElementsAreArray(subcommands("get")));
  EXPECT_THAT(fish("qz get item --"), ::testing::UnorderedElementsAreArray(kGetItemFlags));
  EXPECT_THAT(fish("qz signin --acc"), IsEmpty());
  EXPECT_THAT(fish("qz get item --account=w"), ElementsAre("--account=work"));
}

TEST_F(ShellTest, ZshAndFishReadTheirFiles) {
  RunResult zsh = shell({"zsh", "-n", kDocs + "/_qz"});
  EXPECT_EQ(zsh.status, 0) << zsh.err;
  RunResult fish = shell({"fish", "--no-execute", kDocs + "/qz.fish"});
  EXPECT_EQ(fish.status, 0) << fish.err;
}

// The hidden form that the completions ask; it appears in no listing, and
// never offers what the shell would read as more than a shorthand.
TEST_F(ShellTest, QzListsTheShorthandsForTheCompletions) {
  RunResult r = shell({"qz", "__shorthands"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "home\nwork\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace qz::testing
