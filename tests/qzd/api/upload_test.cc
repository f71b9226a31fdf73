// File uploads: kept as sent under a new ID with a new signing key, for a
// signed-in session only, within the server's limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api_harness.h"
#include "qz/protocol/file_upload.h"
#include "qzd/admin/second_factors.h"

namespace qz::qzd::api {
namespace {

namespace fs = std::filesystem;

class UploadTest : public ::testing::Test {
 protected:
  static Settings withFolder(const std::string& folder, uint64_t maxUpload) {
    Settings s;
    s.filesFolder = folder;
    s.maxUploadBytes = maxUpload;
    return s;
  }

  Response upload(ClientSession& s, std::string body) { return h.Upload(s, std::move(body)); }

  // The files kept, by name (the "incoming" folder aside).
  std::vector<std::string> keptFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path() + "/files"))
      if (entry.path().filename() != "incoming") names.push_back(entry.path().filename());
    return names;
  }

  int storedEvents() {
    int count = 0;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto events, tx.ListAuditEvents(h.account.accountUUID));
      for (const auto& e : events) count += e.objectType == "file";
      return {};
    }));
    return count;
  }

  testing::TempDir folder_;
  Harness h{withFolder(folder_.path() + "/files", 1000)};
};

TEST_F(UploadTest, KeepsTheBytesUnderANewIDWithANewSigningKey) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  // Not JSON, and it would look deeply nested if it were read as JSON.
  std::string bytes = std::string("\0encrypted\xff ", 12) + std::string(100, '[');
  Response r = upload(a.session, bytes);
  ASSERT_EQ(r.status, 200) << r.body;
  auto reply = json::Decode<protocol::FileUpload>(a.session.OpenText(r));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->FileID.size(), 26u);
  ASSERT_TRUE(reply->SigningKey);
  EXPECT_EQ(reply->SigningKey->RawKey().size(), 32u);
  EXPECT_EQ(keptFiles(), std::vector<std::string>{reply->FileID});
  std::ifstream kept(folder_.path() + "/files/" + reply->FileID, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bytes);
  EXPECT_EQ(fs::status(folder_.path() + "/files/" + reply->FileID).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  store::FileRecord stored;
  ASSERT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto found, tx.FindFile(h.account.accountUUID, reply->FileID));
    EXPECT_TRUE(found);
    if (found) stored = *found;
    return {};
  }));
  EXPECT_EQ(stored.uploaderUUID, h.account.userUUID);
  EXPECT_EQ(stored.size, bytes.size());
  EXPECT_EQ(stored.signingKeyJson, reply->SigningKey->Bytes());
  EXPECT_EQ(storedEvents(), 1);

  // A second upload of the same bytes is a file of its own.
  Response again = upload(a.session, bytes);
  ASSERT_EQ(again.status, 200);
  EXPECT_NE(json::Decode<protocol::FileUpload>(a.session.OpenText(again))->FileID, reply->FileID);
}

TEST_F(UploadTest, RefusesWhoIsNotSignedInAndKeepsNothing) {
  ASSERT_TRUE(admin::EnableTotp(h.Store(), h.account.email));
  SigninAttempt pending = h.SignInOwner();  // waits for its one-time password
  ASSERT_EQ(pending.verify.status, 200);
  ClientSession stranger{pending.session.id, Bytes(32, 'x')};
  Response noSession = h.Call("POST", "/api/v2/file", "bytes");
  EXPECT_EQ(noSession.status, 401);
  EXPECT_EQ(upload(pending.session, "bytes").status, 401);
  EXPECT_EQ(upload(stranger, "bytes").status, 401);
  EXPECT_TRUE(keptFiles().empty());
  EXPECT_EQ(storedEvents(), 0);
}

TEST_F(UploadTest, RefusesAnUploadAboveTheLimitNamingIt) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  EXPECT_EQ(upload(a.session, std::string(1000, 'x')).status, 200);
  Response r = upload(a.session, std::string(1001, 'x'));
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(parse(r)["errorMessage"], "The file is too large: this server accepts files of at most 1000 bytes.");
  EXPECT_EQ(keptFiles().size(), 1u);
}

}  // namespace
}  // namespace qz::qzd::api
