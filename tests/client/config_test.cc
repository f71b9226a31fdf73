/*
 * Exercises the client's configuration file in a scoped home directory: the exact text written,
 * how accounts are looked up, and when an update is refused. Tests put a file in place, through
 * writeConfig, by hand or with a first UpdateAccountInConfig, then look at it through
 * GetLatestAccount, GetAccountFromConfig and the raw bytes. Where an update has to fail, the tests
 * also check that what was on disk is still there, because a sign-in must not destroy a
 * configuration it could not understand. The last test works on a QzConfig in memory and touches
 * no file.
 */
#include "qz/client/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "client/scoped_home.h"
#include "support/process.h"

namespace qz::client {
namespace {

using qz::testing::ReadFile;
using qz::testing::ScopedHome;
using qz::testing::WriteFile;

QzAccount account(std::string shorthand, std::string userUUID, std::string email = "alex@example.com") {
  return QzAccount{shorthand, "https://" + shorthand + ".example.com", std::move(email),
                   "A3-ASWWYB-798JRY-LJVD4-23DC2-86TVM-H43EB", std::move(userUUID)};
}

class Config : public ::testing::Test {
 protected:
  // Spelled out from the home directory instead of calling ConfigFile(), so that the first test
  // compares two independent answers.
  std::string file() const { return home_.qzDir() + "/config"; }
  // The result of mkdir is ignored because a test may call this repeatedly, and from the second
  // call on the directory already exists.
  void writeConfig(const std::string& text) {
    mkdir(home_.qzDir().c_str(), 0700);
    WriteFile(file(), text);
  }

  // gtest builds a new fixture object for each test, so each test gets its own ScopedHome.
  ScopedHome home_;
};

TEST_F(Config, FileLivesInTheClientDirectory) { EXPECT_EQ(ConfigFile(), file()); }

TEST_F(Config, NoFile) {
  auto latest = GetLatestAccount();
  ASSERT_FALSE(latest);
  EXPECT_EQ(latest.error().Text(), "open " + file() + ": No such file or directory");
  EXPECT_FALSE(GetAccountFromConfig("team"));
}

TEST_F(Config, FirstSigninWritesTheIndentedFileOwnerOnly) {
  ASSERT_TRUE(UpdateAccountInConfig(account("team", "U1")));
  // Compared byte for byte: tab indentation, latest_signin ahead of the accounts, a fixed member
  // order and no newline after the closing brace.
  EXPECT_EQ(ReadFile(file()),
            "{\n"
            "\t\"latest_signin\": \"team\",\n"
            "\t\"accounts\": [\n"
            "\t\t{\n"
            "\t\t\t\"shorthand\": \"team\",\n"
            "\t\t\t\"url\": \"https://team.example.com\",\n"
            "\t\t\t\"email\": \"alex@example.com\",\n"
            "\t\t\t\"accountKey\": \"A3-ASWWYB-798JRY-LJVD4-23DC2-86TVM-H43EB\",\n"
            "\t\t\t\"userUUID\": \"U1\"\n"
            "\t\t}\n"
            "\t]\n"
            "}");
  struct stat info {};
  ASSERT_EQ(stat(file().c_str(), &info), 0);
  // The mask drops the file type bits from st_mode. Group and others get no access because the
  // file holds account keys.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(GetLatestAccount(), "team");
  EXPECT_EQ(GetAccountFromConfig("team"), account("team", "U1"));
  // The same lookup takes either a shorthand or an address.
  EXPECT_EQ(GetAccountFromConfig("https://team.example.com"), account("team", "U1"));
}

TEST_F(Config, EmptyTextsAreWritten) {
  // Empty members are written out, not omitted. The latest sign-in is then a successful result
  // holding "", which callers can tell apart from the error that a missing file gives.
  ASSERT_TRUE(UpdateAccountInConfig(QzAccount{}));
  EXPECT_EQ(ReadFile(file()),
            "{\n\t\"latest_signin\": \"\",\n\t\"accounts\": [\n\t\t{\n"
            "\t\t\t\"shorthand\": \"\",\n\t\t\t\"url\": \"\",\n\t\t\t\"email\": \"\",\n"
            "\t\t\t\"accountKey\": \"\",\n\t\t\t\"userUUID\": \"\"\n\t\t}\n\t]\n}");
  auto latest = GetLatestAccount();
  ASSERT_TRUE(latest);
  EXPECT_EQ(*latest, "");
}

TEST_F(Config, AddressMatchWinsOverShorthandMatch) {
  // The first entry's shorthand is the second entry's address. A single pass that tried both
  // members of each entry in turn would stop at the first entry; the lookup has to try the
  // addresses of all entries before any shorthand.
  writeConfig(R"({"accounts":[
      {"shorthand":"https://b.example.com","url":"https://a.example.com"},
      {"shorthand":"b","url":"https://b.example.com"}]})");
  auto found = GetAccountFromConfig("https://b.example.com");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Shorthand, "b");
  found = GetAccountFromConfig("https://a.example.com");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Shorthand, "https://b.example.com");
  EXPECT_FALSE(GetAccountFromConfig("B")) << "matches are exact";
  EXPECT_FALSE(GetAccountFromConfig(""));
}

TEST_F(Config, SecondSigninToTheSameAccountUpdatesItsEntry) {
  ASSERT_TRUE(UpdateAccountInConfig(account("team", "U1")));
  ASSERT_TRUE(UpdateAccountInConfig(account("other", "U2")));
  // Shorthand and user match the first entry while the address, e-mail and key differ, so the
  // entry is replaced as a whole and "team" becomes the latest sign-in again.
  QzAccount again{"team", "https://new.example.com", "new@example.com", "A3-NEW", "U1"};
  ASSERT_TRUE(UpdateAccountInConfig(again));
  EXPECT_EQ(GetLatestAccount(), "team");
  EXPECT_EQ(GetAccountFromConfig("team"), again);
  EXPECT_EQ(GetAccountFromConfig("other"), account("other", "U2"));
  // Still two entries, in the order they were first added.
  std::string text = ReadFile(file());
  EXPECT_LT(text.find("\"team\""), text.find("\"other\""));
  // The first and the last occurrence coincide only if there is exactly one, so an entry appended
  // a second time would fail here.
  EXPECT_EQ(text.find("\"shorthand\": \"team\""), text.rfind("\"shorthand\": \"team\""));
}

TEST_F(Config, SameShorthandOtherUserIsRefusedWithoutWriting) {
  ASSERT_TRUE(UpdateAccountInConfig(account("team", "U1", "first@example.com")));
  std::string before = ReadFile(file());
  // An empty user in the new account counts as a different user from U1. The reverse, a stored
  // entry that names no user, is accepted in EntryWithoutUserIsAdopted.
  for (const std::string& otherUUID : {std::string("U2"), std::string("")}) {
    auto status = UpdateAccountInConfig(account("team", otherUUID, "second@example.com"));
    ASSERT_FALSE(status);
    // The message names the e-mail already stored, not the one that was just signing in.
    EXPECT_EQ(status.error().Text(),
              "An account is already configured with first@example.com using the same "
              "shorthand. Please try again with an explicit `--shorthand=[name]` flag to "
              "override this.");
    EXPECT_EQ(ReadFile(file()), before);
  }
}

TEST_F(Config, EntryWithoutUserIsAdopted) {
  // With no userUUID stored there is nothing to contradict the new user, so the shorthand alone
  // decides. The old e-mail goes, and latest_signin moves from "x" to "team".
  writeConfig(R"({"latest_signin":"x","accounts":[{"shorthand":"team","email":"old@example.com"}]})");
  ASSERT_TRUE(UpdateAccountInConfig(account("team", "U9")));
  EXPECT_EQ(GetAccountFromConfig("team"), account("team", "U9"));
  EXPECT_EQ(GetLatestAccount(), "team");
}

TEST_F(Config, MemberNamesAreReadWithoutRegardToCase) {
  // Members the configuration does not know, inside an entry or beside the list, are skipped
  // without an error.
  writeConfig(R"({"LATEST_SIGNIN":"team","Accounts":[{"SHORTHAND":"team","Url":"https://t.example.com",
      "EMAIL":"a@b.c","accountkey":"K","useruuid":"U","unknown":true}],"other":[1]})");
  EXPECT_EQ(GetLatestAccount(), "team");
  EXPECT_EQ(GetAccountFromConfig("https://t.example.com"),
            (QzAccount{"team", "https://t.example.com", "a@b.c", "K", "U"}));
}

TEST_F(Config, JSONNullIsAnEmptyConfiguration) {
  // A bare null is read as a configuration with no accounts, unlike "[]", which is refused for not
  // being an object. An update may therefore write over it.
  writeConfig("null");
  EXPECT_EQ(GetLatestAccount(), "");
  ASSERT_TRUE(UpdateAccountInConfig(account("team", "U1")));
  EXPECT_EQ(GetLatestAccount(), "team");
}

TEST_F(Config, FileThatIsNotValidJSON) {
  // A file cut short in the middle of a secret key.
  const std::string broken = R"({"accounts":[{"shorthand":"team","accountKey":"A3-SECRETKEYTEXT)";
  writeConfig(broken);
  auto latest = GetLatestAccount();
  ASSERT_FALSE(latest);
  EXPECT_EQ(latest.error().Text(), "The configuration file " + file() + " is not valid JSON");
  EXPECT_FALSE(GetAccountFromConfig("team"));

  auto status = UpdateAccountInConfig(account("team", "U1"));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "The configuration file " + file() + " is not valid JSON");
  // A parser's own message could quote the text near the failure, which here is part of a key. The
  // error names the file and nothing from inside it.
  EXPECT_EQ(status.error().Text().find("SECRET"), std::string::npos);
  EXPECT_EQ(ReadFile(file()), broken);
}

TEST_F(Config, FileOfTheWrongShape) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Reading and updating must report the same error for each text. An empty file is not treated
  // like a missing one: it is invalid JSON and blocks the update, where a missing file would
  // simply be created.
  const Case cases[] = {
      {"[]", "The configuration file " + file() + " does not hold a JSON object"},
      {"", "The configuration file " + file() + " is not valid JSON"},
      {R"({"latest_signin":5})",
       "The configuration file " + file() +
           " is not a valid configuration: json: cannot unmarshal number into "
           "QzConfig.latest_signin of type string"},
  };
  for (const Case& c : cases) {
    writeConfig(c.text);
    auto latest = GetLatestAccount();
    ASSERT_FALSE(latest) << c.text;
    EXPECT_EQ(latest.error().Text(), c.error);
    auto status = UpdateAccountInConfig(account("team", "U1"));
    ASSERT_FALSE(status) << c.text;
    EXPECT_EQ(status.error().Text(), c.error);
    EXPECT_EQ(ReadFile(file()), c.text);
  }
}

TEST_F(Config, UnreadableFileIsNotReplaced) {
  // A folder where the file should be: it exists but cannot be read as a
  // file, so recording a sign-in must not replace it.
  mkdir(home_.qzDir().c_str(), 0700);
  mkdir(file().c_str(), 0700);
  // The file inside shows afterwards that the folder was neither removed nor replaced.
  WriteFile(file() + "/keep", "x");
  auto status = UpdateAccountInConfig(account("team", "U1"));
  ASSERT_FALSE(status);
  // rfind with position 0 tests for a prefix. The rest of the message is left open.
  EXPECT_EQ(status.error().Text().rfind("read " + file() + ": ", 0), 0u) << status.error().Text();
  EXPECT_EQ(ReadFile(file() + "/keep"), "x");
}

// A named pipe would block the read, a device would never end it, and a
// huge file would be read whole: each is refused at once and kept as it is.
TEST_F(Config, SpecialOrHugeFileIsRefusedAndKept) {
  struct Case {
    std::string name;
    // Puts the special file at the given path, which has to be free: mkfifo and create_symlink
    // both fail on an existing name.
    std::function<void(const std::string&)> make;
    std::string error;
  };
  const Case cases[] = {
      {"named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "read " + file() + ": not a regular file"},
      {"link to a device",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "read " + file() + ": not a regular file"},
      {"huge file",
       [](const std::string& path) {
         WriteFile(path, "{}");
         // One byte over the limit: 16 << 20 is 16777216, so the file is 16777217 bytes long. It
         // begins with a valid "{}", so its size is the reason for the refusal.
         std::filesystem::resize_file(path, (16u << 20) + 1);
       },
       "read " + file() + ": file is larger than 16777216 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mkdir(home_.qzDir().c_str(), 0700);
    // Clears the previous case's file. For the link this removes the link itself and leaves the
    // device alone.
    std::filesystem::remove(file());
    c.make(file());
    // symlink_status does not follow links, so a link replaced by a regular file would show up as
    // a changed type.
    auto before = std::filesystem::symlink_status(file());

    auto latest = GetLatestAccount();
    ASSERT_FALSE(latest);
    EXPECT_EQ(latest.error().Text(), c.error);
    EXPECT_FALSE(GetAccountFromConfig("team"));
    auto status = UpdateAccountInConfig(account("team", "U1"));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().Text(), c.error);

    auto after = std::filesystem::symlink_status(file());
    EXPECT_EQ(after.type(), before.type());
  }
}

// A configuration file kept elsewhere and linked in stays linked.
TEST_F(Config, LinkedFileIsUpdatedThroughTheLink) {
  mkdir(home_.qzDir().c_str(), 0700);
  std::string target = home_.qzDir() + "/elsewhere";
  WriteFile(target, "{}");
  std::filesystem::create_symlink(target, file());
  ASSERT_TRUE(UpdateAccountInConfig(account("team", "U1")));
  // Renaming a new file over the configuration path would have turned the link into a regular file
  // and left the target at "{}".
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(GetAccountFromConfig("team"), account("team", "U1"));
  EXPECT_NE(ReadFile(target).find("\"latest_signin\": \"team\""), std::string::npos);
}

TEST(QzConfig, IndexOfAccountWithShorthand) {
  QzConfig config;
  config.Accounts = {account("a", "1"), account("b", "2"), account("a", "3")};
  // With duplicates the first index wins: "a" is at 0 and 2, and the answer is 0. No match gives
  // -1, and case matters.
  EXPECT_EQ(config.IndexOfAccountWithShorthand("a"), 0);
  EXPECT_EQ(config.IndexOfAccountWithShorthand("b"), 1);
  EXPECT_EQ(config.IndexOfAccountWithShorthand("A"), -1);
  EXPECT_EQ(config.IndexOfAccountWithShorthand(""), -1);
  EXPECT_EQ(QzConfig{}.IndexOfAccountWithShorthand("a"), -1);
}

}  // namespace
}  // namespace qz::client
