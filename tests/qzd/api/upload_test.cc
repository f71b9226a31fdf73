// File uploads: kept as sent under a new ID with a new signing key, for a
// signed-in session only, within the server's limit and the account's
// quota; an upload's head is checked alike before its body arrives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api_harness.h"
#include "qz/protocol/file_reference.h"
#include "qzd/admin/second_factors.h"
#include "qzd/files/file_collector.h"

namespace qz::qzd::api {
namespace {

namespace fs = std::filesystem;

class UploadTest : public ::testing::Test {
 protected:
  static Settings withFolder(const std::string& folder, uint64_t maxUpload, uint64_t quota) {
    Settings s;
    s.filesFolder = folder;
    s.maxUploadBytes = maxUpload;
    s.fileQuotaBytes = quota;
    return s;
  }

  Response upload(ClientSession& s, std::string body) { return h.Upload(s, std::move(body)); }

  // The head of an upload to `path`, as the server has it before the body
  // arrives, with the next request ID of the session (or `requestID`).
  Request head(ClientSession& s, std::string requestID = "", std::string path = "/api/v2/file") {
    if (requestID.empty()) requestID = std::to_string(++s.requestID);
    Request r;
    r.method = "POST";
    r.rawPath = path;
    r.headers["Host"] = kHost;
    for (auto& [name, value] : h.SessionHeaders(s, "POST", path, requestID)) r.headers[name] = value;
    return r;
  }

  // The status of the head's refusal; 0 when its body may come.
  int vet(const Request& head, uint64_t bodyBytes) {
    std::optional<Response> refusal = h.api().VetHead(head, bodyBytes);
    return refusal ? refusal->status : 0;
  }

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
  Harness h{withFolder(folder_.path() + "/files", 1000, 2500)};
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
  EXPECT_EQ(stored.signingKeyJSON, reply->SigningKey->Bytes());
  EXPECT_EQ(storedEvents(), 1);

  // A second upload of the same bytes is a file of its own.
  Response again = upload(a.session, bytes);
  ASSERT_EQ(again.status, 200);
  EXPECT_NE(json::Decode<protocol::FileUpload>(a.session.OpenText(again))->FileID, reply->FileID);
}

TEST_F(UploadTest, RefusesWhoIsNotSignedInAndKeepsNothing) {
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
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

// What an upload's head shows is checked before any of its body is
// received: the session, its MAC and request ID, the size and the room
// left. A head that passes leaves nothing behind: the request is checked,
// and remembered, once it has arrived whole.
TEST_F(UploadTest, VetsTheHeadBeforeTheBody) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
  SigninAttempt pending = h.SignInOwner();  // waits for its one-time password
  ASSERT_EQ(pending.verify.status, 200);
  ClientSession& s = a.session;
  ClientSession stranger{s.id, Bytes(32, 'x')};
  Request noSession = head(s);
  noSession.headers.clear();
  noSession.headers["Host"] = kHost;
  Request otherMethod = head(s);
  for (auto& [name, value] : h.SessionHeaders(s, "GET", "/api/v2/file", std::to_string(++s.requestID)))
    otherMethod.headers[name] = value;
  s.requestID = 1'000'000;
  ASSERT_EQ(upload(s, "x").status, 200);  // the newest request ID is now 1000001
  ASSERT_EQ(upload(s, std::string(1000, 'x')).status, 200);
  ASSERT_EQ(upload(s, std::string(1000, 'x')).status, 200);  // 499 bytes left

  struct Case {
    std::string what;
    Request head;
    uint64_t size;
    int status;
  };
  const Case cases[] = {
      {"no session", noSession, 10, 401},
      {"a session waiting for its second factor", head(pending.session), 10, 401},
      {"a MAC made with another key", head(stranger), 10, 401},
      {"a MAC made for another method", otherMethod, 10, 401},
      {"a request ID far below the newest", head(s, "1"), 10, 401},
      {"too large", head(s), 1001, 413},
      {"beyond the quota", head(s), 500, 413},
      {"within the quota", head(s), 499, 0},
      {"an endpoint that takes no upload", head(s, "", "/api/v1/vaults"), 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vet(c.head, c.size), c.status) << c.what;

  // Passing left nothing behind: a request ID far below the one passed is
  // still taken.
  ASSERT_EQ(vet(head(s, "5000000"), 10), 0);
  s.requestID = 1'000'100;
  EXPECT_EQ(upload(s, "x").status, 200);
  EXPECT_EQ(keptFiles().size(), 4u);
}

// A full account is refused in the error form clients read, naming the
// room left; files no item uses count until they are collected.
TEST_F(UploadTest, RefusesAnUploadBeyondTheAccountsQuota) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  ASSERT_EQ(upload(a.session, std::string(1000, 'x')).status, 200);
  ASSERT_EQ(upload(a.session, std::string(1000, 'x')).status, 200);
  struct Case {
    size_t size;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {501, 413, "The account's file storage is full: a file of 501 bytes does not fit in the 500 bytes left of 2500."},
      {500, 200, ""},
      {1, 413, "The account's file storage is full: a file of 1 bytes does not fit in the 0 bytes left of 2500."},
  };
  for (const Case& c : cases) {
    Response r = upload(a.session, std::string(c.size, 'x'));
    EXPECT_EQ(r.status, c.status) << c.size;
    if (c.status == 200) continue;
    EXPECT_EQ(parse(r)["errorCode"], 118) << c.size;
    EXPECT_EQ(parse(r)["errorMessage"], c.message) << c.size;
  }
  EXPECT_EQ(keptFiles().size(), 3u);

  auto removed = files::CollectUnreferencedFiles(h.Store(), *h.api().files(), h.now + files::kUnreferencedFileGraceSeconds);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, 3u);
  EXPECT_EQ(upload(a.session, std::string(1000, 'x')).status, 200);
}

}  // namespace
}  // namespace qz::qzd::api
