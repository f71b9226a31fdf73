// The session store: session tokens and the keys they stand for, the
// session directory and its files, restoring a session from the first
// token that leads to one, and reading a piped line.
#include "qz/client/session_store.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client/session_env.h"
#include "qz/flag/flag.h"
#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/json/reader.h"
#include "support/malformed_tokens.h"
#include "support/process.h"
#include "support/unprivileged.h"
#include "support/vectors.h"

namespace qz::client {
namespace {

using fakes::Pipe;
using fakes::SaveSession;
using fakes::SessionEnv;


using testing::FromHex;

// Points TMPDIR at a folder for the life of the object.
class ScopedTmpDir {
 public:
  // Remembers the old value, or that there was none, so the destructor can tell an unset TMPDIR
  // from an empty one.
  explicit ScopedTmpDir(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// Name the tests expect under TMPDIR: the app ID, a dot and the numeric user ID, so for user 1000
// it ends in ".1000". It is put together here rather than taken from GetSessionDir, so a change of
// the scheme shows up.
std::string SessionDirName() { return std::string(build::kAppID) + "." + std::to_string(getuid()); }

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// the set-ID and sticky bits too, so comparing with 0700 also proves those are clear. If lstat
// fails, the zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Follows a key through its forms: raw bytes give the hash, which serves as the key ID, and the
// token, which is the bytes in unpadded URL-safe base64. The file path is then derived from the
// finished key.
TEST(SessionFileKey, TokensHashesAndKeysMatchVectors) {
  for (const auto& v : testing::VectorList("session_store.json", "keys")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    Bytes raw = FromHex(v["key_hex"].get<std::string>());
    std::string hash = EncodedKeyHash(raw);
    EXPECT_EQ(hash, v["expected_key_hash"].get<std::string>());
    EXPECT_EQ(hash.size(), 27u);
    std::string token = base64::RawURLEncode(raw);
    EXPECT_EQ(token, v["expected_token"].get<std::string>());
    EXPECT_TRUE(IsSessionToken(token));
    crypto::SymmetricKey key = crypto::NewSessionSymmetricKey(hash, raw);
    EXPECT_EQ(key.Bytes(), v["expected_key_json"].get<std::string>());

    testing::TempDir tmp;
    // Has to be in place before the path is asked for, since the session directory is looked up
    // under TMPDIR.
    ScopedTmpDir env(tmp.path());
    auto path = FilePathForSessionFileEncryptionKey(key);
    ASSERT_TRUE(path.has_value()) << path.error().Text();
    EXPECT_EQ(*path, tmp.path() + "/" + SessionDirName() + "/" +
                         v["expected_file_name"].get<std::string>());
  }
}

// A token stands for 32 bytes. These are 256 bits, which at 6 bits a character take 43 characters
// without padding.
TEST(SessionFileKey, IsSessionTokenAcceptsExactly43AlphabetCharacters) {
  const std::string good = "tO3at9As2sa003N2vrB-se1_bAqxtPkaLLWyMIn1X74";
  // 43 characters hold 258 bits, so the last one has two spare bits. Those are not zero in '-'
  // (62) or '_' (63), yet both runs pass: the form check goes by length and alphabet.
  for (const std::string& token : {good, std::string(43, '-'), std::string(43, '_')})
    EXPECT_TRUE(IsSessionToken(token)) << token;
  for (const std::string& bad : qz::testing::MalformedTokens(good)) EXPECT_FALSE(IsSessionToken(bad)) << bad;
}

TEST(GetSessionDir, CreatesAnOwnerOnlyDirectoryUnderTMPDIR) {
  testing::TempDir tmp;
  // A trailing slash and missing parents make no difference.
  ScopedTmpDir env(tmp.path() + "/nested/tmp/");
  auto dir = GetSessionDir();
  ASSERT_TRUE(dir.has_value()) << dir.error().Text();
  EXPECT_EQ(*dir, tmp.path() + "/nested/tmp/" + SessionDirName());
  EXPECT_EQ(ModeOf(*dir), 0700u);
  // A second call accepts the directory it made.
  EXPECT_EQ(GetSessionDir().value_or(""), *dir);
}

TEST(GetSessionDir, RefusesDirectoriesOthersControl) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture and get both paths as
    // arguments.
    void (*prepare)(const std::string& dir, const std::string& tmp);
  };
  const Case cases[] = {
      {"group-writable", [](const std::string& dir, const std::string&) {
         mkdir(dir.c_str(), 0700);
         // The mode given to mkdir is reduced by the umask: with 022, 0770 would become 0750 and
         // the case would test nothing. chmod sets the bits exactly.
         chmod(dir.c_str(), 0770);
       }},
      {"writable by others", [](const std::string& dir, const std::string&) {
         mkdir(dir.c_str(), 0700);
         // Leaves the group without rights, so the bit for others has to be noticed by itself.
         chmod(dir.c_str(), 0703);
       }},
      {"symbolic link to a good directory", [](const std::string& dir, const std::string& tmp) {
         std::string target = tmp + "/elsewhere";
         mkdir(target.c_str(), 0700);
         // ASSERT_EQ returns from this lambda alone; the loop below would go on to its own checks.
         ASSERT_EQ(symlink(target.c_str(), dir.c_str()), 0);
       }},
      {"dangling symbolic link", [](const std::string& dir, const std::string& tmp) {
         // A check that followed the link would find nothing there and might take the directory
         // for one still to be made. The link itself has to be noticed.
         ASSERT_EQ(symlink((tmp + "/nothing").c_str(), dir.c_str()), 0);
       }},
      {"regular file", [](const std::string& dir, const std::string&) {
         std::ofstream(dir) << "x";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir tmp;
    ScopedTmpDir env(tmp.path());
    std::string dir = tmp.path() + "/" + SessionDirName();
    c.prepare(dir, tmp.path());
    auto got = GetSessionDir();
    ASSERT_FALSE(got.has_value());
    // The message has to name the directory, so that the user can find and remove it.
    EXPECT_NE(got.error().Text().find(dir), std::string::npos) << got.error().Text();

    crypto::SymmetricKey key = crypto::NewSessionSymmetricKey("kid", std::string(32, 'k'));
    // The refusal also has to reach callers who ask for a file path, or session files would be
    // written into a directory that was turned down.
    EXPECT_FALSE(FilePathForSessionFileEncryptionKey(key).has_value());
  }
}

TEST(GetSessionDir, RefusesADirectoryOwnedByAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a directory away";
  testing::TempDir tmp;
  ScopedTmpDir env(tmp.path());
  std::string dir = tmp.path() + "/" + SessionDirName();
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // A group of -1 leaves the group as it is, so the owner is the one thing wrong: the mode is
  // still 0700.
  ASSERT_EQ(chown(dir.c_str(), 4242, static_cast<gid_t>(-1)), 0);
  auto got = GetSessionDir();
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().Text().find(dir), std::string::npos);
  EXPECT_NE(got.error().Text().find("another user"), std::string::npos);
}

// The three parts have to agree, because a later run has just the token: from it the key is
// decoded, and from the key's hash the file is found.
TEST(NewSessionFileEncryptionKey, TokenKeyAndPathBelongTogether) {
  testing::TempDir tmp;
  ScopedTmpDir env(tmp.path());
  auto made = NewSessionFileEncryptionKey();
  ASSERT_TRUE(made.has_value()) << made.error().Text();
  EXPECT_TRUE(IsSessionToken(made->Token));
  Bytes raw = *base64::RawURLDecode(made->Token);
  EXPECT_EQ(raw.size(), 32u);
  EXPECT_EQ(made->Key.RawKey(), raw);
  EXPECT_EQ(made->Key.kid, EncodedKeyHash(raw));
  EXPECT_EQ(made->Key.alg, "A256GCM");
  // The file name is a dot and the hash of the key, so listing the directory does not show the
  // token.
  EXPECT_EQ(made->Path, tmp.path() + "/" + SessionDirName() + "/." + EncodedKeyHash(raw));

  // Keys have to be fresh on each call; a repeated one would make two sessions share a file.
  auto other = NewSessionFileEncryptionKey();
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->Token, made->Token);
}



TEST(DecodeSessionKeyTest, TokensOfTheVectorsGiveTheirKeys) {
  for (const auto& v : qz::testing::VectorList("session_store.json", "keys")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto key = decodeSessionKey(v["expected_token"].get<std::string>());
    ASSERT_TRUE(key.has_value());
    // Bytes() is compared with the same JSON as the key built from hash and raw bytes in
    // TokensHashesAndKeysMatchVectors. Decoding thus has to restore the key ID and algorithm as
    // well as the key bytes.
    EXPECT_EQ(key->Bytes(), v["expected_key_json"].get<std::string>());
    EXPECT_EQ(key->RawKey(), qz::testing::FromHex(v["key_hex"].get<std::string>()));
  }
}

TEST(DecodeSessionKeyTest, RejectsTextThatIsNoToken) {
  const std::string good = "tO3at9As2sa003N2vrB-se1_bAqxtPkaLLWyMIn1X74";
  // Shows first that the unaltered token passes; otherwise a decoder that refused everything would
  // pass the loop below.
  ASSERT_TRUE(decodeSessionKey(good).has_value());
  for (const std::string& bad : qz::testing::MalformedTokens(good))
    EXPECT_FALSE(decodeSessionKey(bad).has_value()) << bad;
}




// Has half a second and a one-hour offset, while Before gives times at offset 0. Ages come out
// right just when instants are compared, not the clock readings in the text.
const json::Time kNow(1700000000, 500000000, 3600);

// A session file last used at `accessed`. The sweep gets no key, so `iv` and `data` need not
// decrypt to anything.
std::string FileAccessed(const json::Time& accessed) {
  return R"({"kid":"k","enc":"A256GCM","cty":"zv+jwk+json","iv":"aXY","data":"ZGF0YQ","accessed":")" +
         accessed.FormatRFC3339() + R"("})";
}

// The time that many seconds and nanoseconds before kNow; negative seconds give a later time. It
// counts in total nanoseconds so that borrowing works: Before(1800, 1) is 1699998200.499999999.
// The result has to lie after the epoch, because `%` would give negative nanoseconds before it.
json::Time Before(int64_t seconds, int32_t nanos = 0) {
  int64_t total = kNow.UnixSeconds() * 1000000000 + kNow.Nanos() - seconds * 1000000000 - nanos;
  return json::Time(total / 1000000000, static_cast<int32_t>(total % 1000000000), 0);
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(DeleteExpiredSessionsTest, DeletesOnlySessionFilesIdleForMoreThanThirtyMinutes) {
  qz::testing::TempDir dir;
  const std::string d = dir.path() + "/";
  struct File {
    std::string name;
    std::string content;
    bool survives;
  };
  // The limit itself still counts as fresh: exactly 1800 s stays, one nanosecond more goes. A
  // missing "accessed" reads as the zero time and so is long expired, while a time in the future
  // is not idle at all. The last four do not decode as session data and have to stay.
  const File files[] = {
      {".fresh", FileAccessed(Before(0)), true},
      {".exactly30", FileAccessed(Before(30 * 60)), true},
      {".just-under", FileAccessed(Before(30 * 60 - 1)), true},
      {".over-by-1ns", FileAccessed(Before(30 * 60, 1)), false},
      {".over-by-1s", FileAccessed(Before(30 * 60 + 1)), false},
      {".two-hours", FileAccessed(Before(2 * 3600)), false},
      {".no-accessed", R"({"kid":"k","enc":"A256GCM","data":"x"})", false},
      {".future", FileAccessed(Before(-3600)), true},
      {"not-json", "this is not JSON", true},
      {"also-not-json", "{\"kid\":", true},
      {"bad-time", R"({"kid":"k","accessed":"yesterday"})", true},
      {"json-array", "[1,2]", true},
  };
  for (const File& f : files) qz::testing::WriteFile(d + f.name, f.content);
  std::filesystem::create_directory(d + "sub");
  // Two hours idle, so it would be deleted if the sweep looked inside the folder.
  qz::testing::WriteFile(d + "sub/.inner", FileAccessed(Before(2 * 3600)));

  deleteExpiredSessions(dir.path(), kNow);

  for (const File& f : files) EXPECT_EQ(Exists(d + f.name), f.survives) << f.name;
  EXPECT_TRUE(Exists(d + "sub/.inner")) << "the sweep does not descend into folders";
}

// Special files are skipped without being opened for a read that would
// wait for a writer (a named pipe) or never end (a device).
TEST(DeleteExpiredSessionsTest, SkipsSpecialFilesWithoutWaitingOnThem) {
  qz::testing::TempDir dir;
  const std::string d = dir.path() + "/";
  ASSERT_EQ(mkfifo((d + ".pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", d + ".zeros");
  qz::testing::WriteFile(d + ".old", FileAccessed(Before(2 * 3600)));

  deleteExpiredSessions(dir.path(), kNow);

  EXPECT_TRUE(Exists(d + ".pipe"));
  // is_symlink looks at the link itself, where Exists would follow it to the device.
  EXPECT_TRUE(std::filesystem::is_symlink(d + ".zeros"));
  EXPECT_FALSE(Exists(d + ".old")) << "the sweep went on past them";
}

TEST(DeleteExpiredSessionsTest, MissingFolderIsIgnored) {
  qz::testing::TempDir dir;
  const std::string missing = dir.path() + "/sessions";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The sweep is given no logger, so the standard streams are watched for output instead.
  deleteExpiredSessions(missing, kNow);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing is logged";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(Exists(missing)) << "the sweep makes no folder";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The file is decoded and encoded anew rather than patched. The members therefore come out in
// their fixed order, the unknown "extra" is dropped, and the absent "iv" is not added.
TEST(UpdateSessionFileTimestampTest, RewritesOnlyTheSessionMembers) {
  SessionEnv env;
  qz::testing::TempDir dir;
  std::string path = dir.path() + "/.session";
  qz::testing::WriteFile(
      path, R"({"extra":1,"data":"ZGF0YQ","enc":"A256GCM","kid":"k","cty":"c","accessed":"2020-01-01T00:00:00Z"})");
  // Starts out readable by others, to show that the rewrite brings the mode back to 0600.
  chmod(path.c_str(), 0644);
  updateSessionFileTimestamp(env.Logger(), path, kNow);
  EXPECT_EQ(qz::testing::ReadFile(path),
            R"({"kid":"k","enc":"A256GCM","cty":"c","data":"ZGF0YQ","accessed":")" + kNow.FormatRFC3339() + R"("})");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Failures are reported through the logger, so an empty log means the update went through.
  EXPECT_EQ(env.LogText(), "");
}

TEST(UpdateSessionFileTimestampTest, FailureIsLoggedOnce) {
  SessionEnv env;
  qz::testing::TempDir dir;
  for (std::string name : {"/missing", "/garbage"}) {
    std::string path = dir.path() + name;
    if (name == "/garbage") qz::testing::WriteFile(path, "garbage");
    updateSessionFileTimestamp(env.Logger(), path, kNow);
    std::string log = env.LogText();
    // The log gathers the lines of both rounds. Searching for the message with its path keeps the
    // line for "/missing" from satisfying the round for "/garbage".
    EXPECT_NE(log.find("(ERROR) Unable to update timestamp for session file " + path + "\n"), std::string::npos)
        << log;
  }
  // A failed update must neither create the file nor overwrite what it could not decode.
  EXPECT_FALSE(Exists(dir.path() + "/missing"));
  EXPECT_EQ(qz::testing::ReadFile(dir.path() + "/garbage"), "garbage");
}




// A token of the right form with no file behind it.
const std::string kUnknownToken = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// Gives each test its own SessionEnv, with empty folders and its own log. RestoreSession tries the
// sources in the order pipe, --session flag, then the variable named by the account.
class InitTest : public ::testing::Test {
 protected:
  // Standard input that is no pipe: a descriptor that is not open.
  // The sources as the command layer gathers them, from the flags.
  Result<RestoredSession> Restore(int stdinFd = -1) {
    // The flags are read at the moment of the call, so env.Args has to come before Restore.
    TokenSources sources{stdinFd, flag::CheckFlag("session"), flag::CheckFlag("account")};
    return RestoreSession(sources, env.Now(), env.Logger());
  }

  SessionEnv env;
};

TEST_F(InitTest, NoSourceMeansNotSignedIn) {
  auto restored = Restore();
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error().Text(), "You are not currently signed in. Please run `qz signin --help` for instructions");
}

TEST_F(InitTest, RestoresTheSessionSavedUnderTheToken) {
  auto saved = SaveSession();
  env.Args({"--session=" + saved.key.Token});
  auto restored = Restore();
  ASSERT_TRUE(restored.has_value()) << restored.error().Text();
  EXPECT_EQ(restored->Session.UUID, "SESSIONUUID");
  EXPECT_EQ(restored->Session.RawKey, saved.session.RawKey);
  EXPECT_EQ(restored->Session.MUK, saved.session.MUK);
  EXPECT_EQ(restored->Session.InitialRequestID(), 42);
  EXPECT_EQ(restored->Session.TimeCreated().FormatRFC3339(), saved.session.TimeCreated().FormatRFC3339());
  // The file key is handed back along with the session, equal to the one it was saved under.
  EXPECT_EQ(restored->Key, saved.key.Key);
}

TEST_F(InitTest, PipedTokenComesFirstAndIsTrimmed) {
  auto piped = SaveSession("PIPED");
  auto flagged = SaveSession("FLAGGED");
  env.Args({"--session=" + flagged.key.Token});
  // Both tokens lead to a session, so the UUID shows which source won. Blanks, the tab and the
  // carriage return around the token are dropped, and the second line plays no part.
  Pipe in(" \t" + piped.key.Token + " \r\nrest\n");
  auto restored = Restore(in.fd());
  ASSERT_TRUE(restored.has_value()) << restored.error().Text();
  EXPECT_EQ(restored->Session.UUID, "PIPED");
}

TEST_F(InitTest, PipedTokenWithoutFilePassesToTheFlag) {
  auto flagged = SaveSession("FLAGGED");
  env.Args({"--session=" + flagged.key.Token});
  // The token has the right form but no file, which counts as "not here": the search moves on to
  // the flag.
  Pipe in(kUnknownToken + "\n");
  auto restored = Restore(in.fd());
  ASSERT_TRUE(restored.has_value()) << restored.error().Text();
  EXPECT_EQ(restored->Session.UUID, "FLAGGED");
}

TEST_F(InitTest, RegularFileOnStandardInputIsNoSource) {
  auto saved = SaveSession();
  std::string path = env.SessionDir() + "/../stdin.txt";
  // The same token would be accepted from a pipe, so the kind of descriptor alone decides. The
  // file is put beside the session directory, not in it.
  qz::testing::WriteFile(path, saved.key.Token + "\n");
  int fd = open(path.c_str(), O_RDONLY);
  auto restored = Restore(fd);
  close(fd);
  EXPECT_FALSE(restored.has_value());
}

TEST_F(InitTest, MalformedTokensAreNeverAccepted) {
  auto saved = SaveSession();
  const std::string& t = saved.key.Token;
  for (const std::string& bad : qz::testing::MalformedTokens(t)) {
    SCOPED_TRACE(bad);
    env.Args({"--session=" + bad});
    // The bad token is offered by all the sources at once, with "acme" as the latest sign-in so
    // that this variable is the one looked up. The saved session exists, so a lenient parser in
    // any of them would find it.
    env.Set("QZ_SESSION_acme", bad);
    env.WriteConfig("acme");
    Pipe in(bad + "\n");
    EXPECT_FALSE(Restore(in.fd()).has_value());
  }
}

TEST_F(InitTest, SessionFlagWithoutValueGivesNothing) {
  auto saved = SaveSession();
  // The value has to be joined with '='. A token in the next argument is not taken as the flag's
  // value.
  env.Args({"--session", saved.key.Token});
  EXPECT_FALSE(Restore().has_value());
}

// The variable is "QZ_SESSION_" plus an account name, which comes from --account or, without that
// flag, from the latest sign-in in the configuration. The three sessions have different UUIDs, so
// the result tells which variable was read.
TEST_F(InitTest, AccountFlagNamesTheVariable) {
  auto work = SaveSession("WORK");
  auto latest = SaveSession("LATEST");
  auto bare = SaveSession("BARE");
  env.WriteConfig("home");
  env.Set("QZ_SESSION_home", latest.key.Token);
  env.Set("QZ_SESSION_work", work.key.Token);
  env.Set("QZ_SESSION_", bare.key.Token);

  auto viaLatest = Restore();
  ASSERT_TRUE(viaLatest.has_value()) << viaLatest.error().Text();
  EXPECT_EQ(viaLatest->Session.UUID, "LATEST");

  env.Args({"--account=work"});
  auto viaFlag = Restore();
  ASSERT_TRUE(viaFlag.has_value()) << viaFlag.error().Text();
  EXPECT_EQ(viaFlag->Session.UUID, "WORK");

  // An empty value is still a given value: the name is empty, the variable is plain "QZ_SESSION_",
  // and the configuration's "home" is not used instead.
  env.Args({"--account="});
  auto viaEmpty = Restore();
  ASSERT_TRUE(viaEmpty.has_value()) << viaEmpty.error().Text();
  EXPECT_EQ(viaEmpty->Session.UUID, "BARE");
}

TEST_F(InitTest, UnreadableConfigurationIsNoSource) {
  auto saved = SaveSession();
  // With --account= this variable would restore the session. A configuration that cannot be read
  // must not be mistaken for an empty account name.
  env.Set("QZ_SESSION_", saved.key.Token);
  // No configuration file: the latest sign-in cannot be read.
  EXPECT_FALSE(Restore().has_value());
}

// Differs from a token without a file, which passes to the next source: here the file exists but
// cannot be decoded, so the error is returned although the flag holds a good token.
TEST_F(InitTest, FileThatIsNotJSONIsAnErrorAndStopsTheSearch) {
  auto broken = SaveSession("BROKEN");
  auto good = SaveSession("GOOD");
  qz::testing::WriteFile(broken.key.Path, "not json");
  env.Args({"--session=" + good.key.Token});
  Pipe in(broken.key.Token + "\n");
  auto restored = Restore(in.fd());
  ASSERT_FALSE(restored.has_value());
  EXPECT_NE(restored.error().Text(), kNotSignedIn);
}

TEST_F(InitTest, SessionFileThatIsNoRegularFileIsNoSource) {
  auto saved = SaveSession();
  ASSERT_EQ(std::remove(saved.key.Path.c_str()), 0);
  // A pipe in place of the file has to count as no file at all, hence the plain "not signed in"
  // error.
  ASSERT_EQ(mkfifo(saved.key.Path.c_str(), 0600), 0);  // opened, it would wait for a writer
  env.Args({"--session=" + saved.key.Token});
  auto restored = Restore();
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error().Text(), kNotSignedIn);
}

TEST_F(InitTest, AlteredFileFailsToDecrypt) {
  auto saved = SaveSession();
  auto data = json::Decode<EncSessionData>(qz::testing::ReadFile(saved.key.Path));
  ASSERT_TRUE(data.has_value());
  // Swapping in 'A' or 'B' makes sure the character changes and stays in the base64 alphabet. The
  // file still decodes, and it is the authentication of A256GCM that fails.
  data->data[5] = data->data[5] == 'A' ? 'B' : 'A';
  qz::testing::WriteFile(saved.key.Path, json::Encode(*data));
  env.Args({"--session=" + saved.key.Token});
  auto restored = Restore();
  ASSERT_FALSE(restored.has_value());
  EXPECT_NE(restored.error().Text(), kNotSignedIn);
}

TEST_F(InitTest, RefreshesTheFileAndSweepsIdleOnes) {
  auto old = SaveSession("OLD");
  auto current = SaveSession("CURRENT");
  // Changes the time without needing the key: "accessed" lies outside the encrypted data, so the
  // session still decrypts afterwards.
  auto setAccessed = [](const std::string& path, json::Time when) {
    auto data = json::Decode<EncSessionData>(qz::testing::ReadFile(path));
    ASSERT_TRUE(data.has_value());
    data->Accessed = when;
    qz::testing::WriteFile(path, json::Encode(*data));
  };
  json::Time twoHoursAgo(env.Now().UnixSeconds() - 7200, 0, 0);
  setAccessed(old.key.Path, twoHoursAgo);
  // Both files are now past the 30-minute limit. The sweep is told just the folder and the time,
  // so `current` survives because its time is renewed before the sweep reaches it.
  setAccessed(current.key.Path, twoHoursAgo);

  env.Args({"--session=" + current.key.Token});
  auto restored = Restore();
  ASSERT_TRUE(restored.has_value()) << restored.error().Text();
  EXPECT_EQ(restored->Session.UUID, "CURRENT");

  std::string content = qz::testing::ReadFile(current.key.Path);
  auto data = json::Decode<EncSessionData>(content);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->Accessed.FormatRFC3339(), env.Now().FormatRFC3339());
  EXPECT_NE(content.find("\"kid\":"), std::string::npos);
  EXPECT_TRUE(content.ends_with("\"accessed\":\"" + data->Accessed.FormatRFC3339() + "\"}"));
  struct stat st {};
  ASSERT_EQ(stat(current.key.Path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_NE(access(current.key.Path.c_str(), F_OK), -1);
  EXPECT_EQ(access(old.key.Path.c_str(), F_OK), -1) << "the idle session was not swept";
  EXPECT_EQ(env.LogText(), "");
}

// Root writes read-only files, so this runs as an unprivileged user.
TEST_F(InitTest, ReadOnlyFileIsRestoredAndTheFailureLogged) {
  qz::testing::RunUnprivileged({env.Tmp(), env.Home()}, [&] {
    auto saved = SaveSession();
    // The file can still be read but not rewritten, which separates restoring from refreshing: the
    // first has to succeed although the second fails.
    chmod(saved.key.Path.c_str(), 0400);
    std::string before = qz::testing::ReadFile(saved.key.Path);
    env.Args({"--session=" + saved.key.Token});
    auto restored = Restore();
    ASSERT_TRUE(restored.has_value()) << restored.error().Text();
    EXPECT_EQ(restored->Session.UUID, "SESSIONUUID");
    EXPECT_NE(env.LogText().find("(ERROR) Unable to update timestamp for session file " + saved.key.Path + "\n"),
              std::string::npos);
    EXPECT_EQ(qz::testing::ReadFile(saved.key.Path), before) << "the read-only file is left as it was";
  });
}




TEST(StdinLineTest, ReadsOneLineAtATimeWithoutReadingAhead) {
  Pipe in("first\r\n\nlast");
  auto first = ReadInputLine(in.fd(), 100);
  ASSERT_TRUE(first.has_value());
  // The newline is taken off but the carriage return stays; trimming is left to the code that uses
  // the line.
  EXPECT_EQ(first->text, "first\r");
  EXPECT_TRUE(first->terminated);
  auto empty = ReadInputLine(in.fd(), 100);
  EXPECT_EQ(empty->text, "");
  // An empty line and the end of input both give empty text, so callers have to look at `ended` to
  // tell them apart.
  EXPECT_FALSE(empty->ended);
  auto last = ReadInputLine(in.fd(), 100);
  EXPECT_EQ(last->text, "last");
  // A last line without a newline is delivered first, and the end is reported by the call after
  // it.
  EXPECT_FALSE(last->terminated);
  EXPECT_FALSE(last->ended);
  auto end = ReadInputLine(in.fd(), 100);
  EXPECT_TRUE(end->ended);
}

TEST(StdinLineTest, StopsAtTheLimit) {
  Pipe in("abcdef\nx\n");
  auto line = ReadInputLine(in.fd(), 4);
  EXPECT_EQ(line->text, "abcd");
  EXPECT_TRUE(line->tooLong);
  // Nothing past the limit was consumed, so the rest of the long line comes back as if it were a
  // line of its own. A caller that sees `tooLong` must not take the next text for a new line.
  EXPECT_EQ(ReadInputLine(in.fd(), 4)->text, "ef");
}

TEST(StdinLineTest, OnlyPipesArePipes) {
  Pipe in("");
  EXPECT_TRUE(IsPipe(in.fd()));
  // A device that opens and reads without trouble, but is no pipe.
  int devnull = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(IsPipe(devnull));
  close(devnull);
  EXPECT_FALSE(IsPipe(-1));
  // A failed read gives no value at all, unlike the end of input, which gives a line with `ended`
  // set.
  EXPECT_FALSE(ReadInputLine(-1, 10).has_value());
}

}  // namespace
}  // namespace qz::client
