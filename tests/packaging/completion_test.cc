// The shell completions of qz and qzd, loaded into real shells: bash and
// fish are asked for the completions of partial command lines, zsh checks
// the syntax.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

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
  // function registered for its program (qz or qzd) leaves them in
  // COMPREPLY.
  std::vector<std::string> bash(const std::string& line) const {
    const std::string program = line.substr(0, line.find(' '));
    std::string script = R"(
      source "$1"
      COMP_LINE=$2
      COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<<"$COMP_LINE"
      [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      registration=$(complete -p "$3") || exit 1
      function=${registration#*-F }
      "${function%% *}" "$3" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf '%s\n' "${COMPREPLY[@]}"
    )";
    RunResult r =
        shell({"bash", "--norc", "--noprofile", "-c", script, "bash", kDocs + "/" + program + ".bash", line, program});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = lines(r.out);
    if (out == std::vector<std::string>{""}) out.clear();
    return out;
  }

  // What fish completes for the line, without descriptions.
  std::vector<std::string> fish(const std::string& line) const {
    const std::string program = line.substr(0, line.find(' '));
    RunResult r = shell({"fish", "--no-config", "-c", "source $argv[1]; complete -C $argv[2]",
                         kDocs + "/" + program + ".fish", line});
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
  for (const std::string program : {"qz", "qzd"}) {
    SCOPED_TRACE(program);
    RunResult zsh = shell({"zsh", "-n", kDocs + "/_" + program});
    EXPECT_EQ(zsh.status, 0) << zsh.err;
    RunResult fish = shell({"fish", "--no-execute", kDocs + "/" + program + ".fish"});
    EXPECT_EQ(fish.status, 0) << fish.err;
  }
}

// The hidden form that the completions ask; it appears in no listing, and
// never offers what the shell would read as more than a shorthand.
TEST_F(ShellTest, QzListsTheShorthandsForTheCompletions) {
  RunResult r = shell({"qz", "__shorthands"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "home\nwork\n");
  EXPECT_EQ(r.err, "");
}

// The verbs that "qzd --help" lists, as typed: "serve", "user add", ...
std::vector<std::string> qzdVerbs() {
  std::vector<std::string> verbs;
  const std::regex verbLine("^  qzd ([a-z][a-z-]*( [a-z][a-z-]*)?)( |$)");
  for (const std::string& line : lines(testing::Run(QzdBinary(), {"--help"}).out)) {
    std::smatch match;
    if (std::regex_search(line, match, verbLine)) verbs.push_back(match[1]);
  }
  return verbs;
}

// The words after "qzd <prefix> " that "qzd --help" lists, each once.
std::vector<std::string> qzdNextWords(const std::string& prefix) {
  std::set<std::string> words;
  for (const std::string& verb : qzdVerbs())
    if (verb.starts_with(prefix + " ")) words.insert(verb.substr(prefix.size() + 1));
  return {words.begin(), words.end()};
}

TEST_F(ShellTest, BashCompletesQzdVerbsWordByWord) {
  ASSERT_GT(qzdVerbs().size(), 10u);
  EXPECT_THAT(bash("qzd us"), ElementsAre("user"));
  EXPECT_THAT(bash("qzd se"), ElementsAre("serve", "session"));
  EXPECT_THAT(bash("qzd user "), ElementsAreArray(qzdNextWords("user")));
  EXPECT_THAT(bash("qzd session "), ElementsAreArray(qzdNextWords("session")));
  EXPECT_THAT(bash("qzd user un"), ElementsAre("unlock"));
  EXPECT_THAT(bash("qzd -"), ElementsAre("--help", "--version"));
  // A flag's value, or anything after a whole verb, is left to the shell's
  // file names.
  EXPECT_THAT(bash("qzd user unlock "), IsEmpty());
  EXPECT_THAT(bash("qzd backup --db "), IsEmpty());
  EXPECT_THAT(bash("qzd nosuch "), IsEmpty());
}

TEST_F(ShellTest, BashCompletesTheFlagsOfTheQzdVerbNamed) {
  EXPECT_THAT(bash("qzd user unlock --"), ElementsAre("--db=", "--key-file=", "--email=", "--help"));
  EXPECT_THAT(bash("qzd session list --e"), ElementsAre("--email="));
  EXPECT_THAT(bash("qzd user add --ad"), ElementsAre("--admin"));
  EXPECT_THAT(bash("qzd user add --db x --em"), ElementsAre("--email="));
  // Bash replaces only what follows the "=", which is a value, not a flag.
  EXPECT_THAT(bash("qzd user add --email="), IsEmpty());
  // "user" alone is no verb.
  EXPECT_THAT(bash("qzd user --"), IsEmpty());
}

// Every verb that "qzd --help" lists completes exactly the flags its own
// usage names ("qzd <verb> --help", which adds --key-file, --help and
// --version in its note): the completions and the usage cannot drift apart.
TEST_F(ShellTest, EveryQzdVerbCompletesTheFlagsOfItsUsage) {
  const std::regex flagWord("--[a-z][a-z-]*");
  for (const std::string& verb : qzdVerbs()) {
    SCOPED_TRACE(verb);
    std::vector<std::string> args;
    for (size_t start = 0, end; start <= verb.size(); start = end + 1) {
      end = std::min(verb.find(' ', start), verb.size());
      args.push_back(verb.substr(start, end - start));
    }
    args.push_back("--help");
    RunResult help = testing::Run(QzdBinary(), args);
    ASSERT_EQ(help.status, 0) << help.err;
    std::set<std::string> named{"--version"};
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), flagWord); it != std::sregex_iterator();
         ++it)
      named.insert(it->str());
    std::set<std::string> completed{"--version"};
    for (std::string flag : bash("qzd " + verb + " --")) {
      if (flag.ends_with('=')) flag.pop_back();
      completed.insert(flag);
    }
    EXPECT_EQ(completed, named);
    EXPECT_EQ(fish("qzd " + verb + " --").size(), completed.size() - 1) << "fish completes as bash does";
  }
}

TEST_F(ShellTest, FishCompletesQzdLikeBash) {
  EXPECT_THAT(fish("qzd us"), ElementsAre("user"));
  EXPECT_THAT(fish("qzd user "), ElementsAreArray(qzdNextWords("user")));
  EXPECT_THAT(fish("qzd session l"), ElementsAre("list"));
  EXPECT_THAT(fish("qzd user unlock --"),
              ::testing::UnorderedElementsAre("--db=", "--key-file=", "--email=", "--help"));
  EXPECT_THAT(fish("qzd user add --db x --ad"), ElementsAre("--admin"));
}

}  // namespace
}  // namespace qz::testing
