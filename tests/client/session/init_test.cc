/*
 * Tests Init, which looks for a session token and restores the session from the file stored under
 * it. A token can come from a pipe on standard input, which goes ahead of the --session flag, or
 * from a QZ_SESSION_ variable whose suffix is given by --account or by the latest sign-in in the
 * configuration. A token without a file lets the search go on, while a file that is not JSON ends
 * it with an error. SessionEnv provides the arguments, variables, folders and log that Init works
 * with, and SaveSession provides the stored sessions.
 */
#include "qz/client/session/init.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "client/session/session_env.h"
#include "qz/client/session/session_enc_data.h"
#include "qz/json/reader.h"
#include "support/unprivileged.h"

namespace qz::client::session {
namespace {

using testing::Pipe;
using testing::SaveSession;
using testing::SessionEnv;

// A token of the right form with no file behind it.
const std::string kUnknownToken = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// GoogleTest builds a new fixture for each test, so env is set up before the test body calls
// SaveSession and is not carried over from another test.
class InitTest : public ::testing::Test {
 protected:
  // Standard input that is no pipe: a descriptor that is not open.
  Result<RestoredSession> Restore(int stdinFd = -1) { return Init(env.Logger(), stdinFd); }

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
  // Besides the session, Init returns the key under which the file is stored.
  EXPECT_EQ(restored->Key, saved.key.Key);
}

TEST_F(InitTest, PipedTokenComesFirstAndIsTrimmed) {
  auto piped = SaveSession("PIPED");
  auto flagged = SaveSession("FLAGGED");
  env.Args({"--session=" + flagged.key.Token});
  // Only the first line counts, and the space, tab and carriage return around the token are
  // stripped; "rest" is ignored. The flag holds a valid token as well, so the result shows which
  // source wins.
  Pipe in(" \t" + piped.key.Token + " \r\nrest\n");
  auto restored = Restore(in.fd());
  ASSERT_TRUE(restored.has_value()) << restored.error().Text();
  EXPECT_EQ(restored->Session.UUID, "PIPED");
}

TEST_F(InitTest, PipedTokenWithoutFilePassesToTheFlag) {
  auto flagged = SaveSession("FLAGGED");
  env.Args({"--session=" + flagged.key.Token});
  // The token is well formed, so it is the absence of its file that sends the search on to the
  // flag.
  Pipe in(kUnknownToken + "\n");
  auto restored = Restore(in.fd());
  ASSERT_TRUE(restored.has_value()) << restored.error().Text();
  EXPECT_EQ(restored->Session.UUID, "FLAGGED");
}

TEST_F(InitTest, RegularFileOnStandardInputIsNoSource) {
  auto saved = SaveSession();
  std::string path = env.SessionDir() + "/../stdin.txt";
  qz::testing::WriteFile(path, saved.key.Token + "\n");
  // The descriptor is open and holds a valid token with a saved session behind it. It is refused
  // because it is not a pipe.
  int fd = open(path.c_str(), O_RDONLY);
  auto restored = Restore(fd);
  close(fd);
  EXPECT_FALSE(restored.has_value());
}

TEST_F(InitTest, MalformedTokensAreNeverAccepted) {
  auto saved = SaveSession();
  const std::string& t = saved.key.Token;
  // The cases are one character short, one too long, the two characters of standard base64 that
  // the URL-safe alphabet replaces, padding, and empty. Each goes to the pipe, the flag and the
  // variable at once, so acceptance by one source would fail the test. The configuration names
  // acme so that its variable is the one consulted.
  for (const std::string& bad : {t.substr(0, 42), t + "A", "+" + t.substr(1), "/" + t.substr(1),
                                 t.substr(0, 42) + "=", std::string()}) {
    SCOPED_TRACE(bad);
    env.Args({"--session=" + bad});
    env.Set("QZ_SESSION_acme", bad);
    env.WriteConfig("acme");
    Pipe in(bad + "\n");
    EXPECT_FALSE(Restore(in.fd()).has_value());
  }
}

TEST_F(InitTest, SessionFlagWithoutValueGivesNothing) {
  auto saved = SaveSession();
  // The value follows as a separate argument here. It counts only when joined to the flag with an
  // equals sign.
  env.Args({"--session", saved.key.Token});
  EXPECT_FALSE(Restore().has_value());
}

TEST_F(InitTest, AccountFlagNamesTheVariable) {
  auto work = SaveSession("WORK");
  auto latest = SaveSession("LATEST");
  auto bare = SaveSession("BARE");
  // The suffix of the variable is chosen in three ways. Without a flag, the latest sign-in "home"
  // leads to QZ_SESSION_home. With --account=work it is QZ_SESSION_work, although the
  // configuration still says home. An empty --account= is used as given, leads to the bare
  // QZ_SESSION_ and does not fall back to the latest sign-in.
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

  env.Args({"--account="});
  auto viaEmpty = Restore();
  ASSERT_TRUE(viaEmpty.has_value()) << viaEmpty.error().Text();
  EXPECT_EQ(viaEmpty->Session.UUID, "BARE");
}

TEST_F(InitTest, UnreadableConfigurationIsNoSource) {
  auto saved = SaveSession();
  // The bare variable holds a valid token, but it is read only for an account name given as empty.
  // An unreadable configuration must not be taken for an empty name.
  env.Set("QZ_SESSION_", saved.key.Token);
  // No configuration file: the latest sign-in cannot be read.
  EXPECT_FALSE(Restore().has_value());
}

TEST_F(InitTest, FileThatIsNotJsonIsAnErrorAndStopsTheSearch) {
  auto broken = SaveSession("BROKEN");
  auto good = SaveSession("GOOD");
  qz::testing::WriteFile(broken.key.Path, "not json");
  // The flag's token would restore a session, so an error here shows that the search stopped at
  // the broken file.
  env.Args({"--session=" + good.key.Token});
  Pipe in(broken.key.Token + "\n");
  auto restored = Restore(in.fd());
  ASSERT_FALSE(restored.has_value());
  EXPECT_NE(restored.error().Text(), kNotSignedIn);
}

TEST_F(InitTest, SessionFileThatIsNoRegularFileIsNoSource) {
  auto saved = SaveSession();
  // The pipe takes the place of the session file at the same path, so the token stays valid and
  // only the type of the file differs.
  ASSERT_EQ(std::remove(saved.key.Path.c_str()), 0);
  ASSERT_EQ(mkfifo(saved.key.Path.c_str(), 0600), 0);  // opened, it would wait for a writer
  env.Args({"--session=" + saved.key.Token});
  auto restored = Restore();
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error().Text(), kNotSignedIn);
}

TEST_F(InitTest, AlteredFileFailsToDecrypt) {
  auto saved = SaveSession();
  auto data = json::Decode<session::EncSessionData>(qz::testing::ReadFile(saved.key.Path));
  ASSERT_TRUE(data.has_value());
  // Choosing B when the character is already A ensures that it changes. The text stays valid
  // base64 inside valid JSON, so the damage shows up only when the data is decrypted.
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
  // A failed ASSERT_TRUE leaves only this lambda, so the test itself would run on.
  auto setAccessed = [](const std::string& path, json::Time when) {
    auto data = json::Decode<session::EncSessionData>(qz::testing::ReadFile(path));
    ASSERT_TRUE(data.has_value());
    data->Accessed = when;
    qz::testing::WriteFile(path, json::Encode(*data));
  };
  // Two hours is well past the thirty-minute idle limit. CURRENT is made as old as OLD, so it
  // survives because it is the session being restored and not because of its age.
  json::Time twoHoursAgo(json::Time::Now().UnixSeconds() - 7200, 0, 0);
  setAccessed(old.key.Path, twoHoursAgo);
  setAccessed(current.key.Path, twoHoursAgo);

  env.Args({"--session=" + current.key.Token});
  // Taken before the call, so that the renewed access time cannot be earlier than this.
  json::Time before = json::Time::Now();
  auto restored = Restore();
  ASSERT_TRUE(restored.has_value()) << restored.error().Text();
  EXPECT_EQ(restored->Session.UUID, "CURRENT");

  std::string content = qz::testing::ReadFile(current.key.Path);
  auto data = json::Decode<session::EncSessionData>(content);
  ASSERT_TRUE(data.has_value());
  EXPECT_GE(data->Accessed.NanosSince(before), 0);
  EXPECT_NE(content.find("\"kid\":"), std::string::npos);
  // The access time must be the last member, with nothing after the closing brace, not even a
  // newline.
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
    // The owner may still read the file but not write it, so the session can be restored while the
    // new access time cannot be saved. That failure is logged and does not fail the call.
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

}  // namespace
}  // namespace qz::client::session
