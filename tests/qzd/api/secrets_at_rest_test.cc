// What a copy of the database file alone gives away: no live secret that
// the endpoints store (a session's key, a one-time-password seed, a file's
// signing key, the server secret) lies in it in the clear.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qz/base64/base64.h"
#include "qz/fs/file.h"
#include "qzd/admin/second_factors.h"
#include "qzd/api/decoy.h"

namespace qz::qzd::api {
namespace {

Settings withFiles(const std::string& folder) {
  Settings s;
  s.filesFolder = folder;
  return s;
}

TEST(SecretsAtRestTest, TheDatabaseFileHoldsNoLiveSecretInTheClear) {
  ::qz::testing::TempDir files;
  Harness h(withFiles(files.path() + "/files"));
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200) << a.verify.body;
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
  Response uploaded = h.Upload(a.session, "encrypted file bytes");
  ASSERT_EQ(uploaded.status, 200) << uploaded.body;
  std::string signingKey = a.session.Open(uploaded)["signingKey"]["k"];

  std::vector<std::pair<std::string, Bytes>> secrets{
      {"session key", a.session.key},
      {"session key, base64url", base64::RawURLEncode(a.session.key)},
      {"file signing key", *base64::RawURLDecode(signingKey)},
      {"file signing key, base64url", signingKey},
  };
  ASSERT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto totp, tx.FindTOTP(h.account.userUUID));
    QZ_ASSIGN_OR_RETURN(auto serverSecret, tx.GetSetting(kServerSecretSetting));
    secrets.push_back({"one-time-password seed", totp->secret});
    secrets.push_back({"server secret", *serverSecret});
    return {};
  }));

  std::string onDisk;
  for (const std::string& file : {h.DbPath(), h.DbPath() + "-wal"})
    onDisk += fs::ReadFile(file, size_t{1} << 30).value_or("");
  ASSERT_FALSE(onDisk.empty());
  for (const auto& [what, secret] : secrets) {
    ASSERT_GE(secret.size(), 16u) << what;
    EXPECT_EQ(onDisk.find(secret), std::string::npos) << what;
  }
  // The session still works: its key opens as it is read.
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 200);
}

}  // namespace
}  // namespace qz::qzd::api
