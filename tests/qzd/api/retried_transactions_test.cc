// The API when the store runs a transaction again, as the PostgreSQL store
// does after a conflict with a concurrent one: only the run that commits
// counts. Its reply is the one sent, its writes (later ones included) are
// made once, and what an earlier run did outside the database is undone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api_harness.h"
#include "qz/protocol/file_reference.h"
#include "vault_api_fixture.h"

namespace qz::qzd::api {
namespace {

namespace fs = std::filesystem;

// Passes every transaction to the store twice: the first run is rolled
// back with a conflict as it ends, the second is the store's own.
class ConflictingOnce final : public store::Store {
 public:
  explicit ConflictingOnce(store::Store& store) : store_(store) {}

  Status Transact(const std::function<Status(store::Tx&)>& work) override {
    return twice([&](const std::function<Status(store::Tx&)>& run) { return store_.Transact(run); }, work);
  }
  Status Read(const std::function<Status(store::ReadTx&)>& work) override {
    return twice([&](const std::function<Status(store::ReadTx&)>& run) { return store_.Read(run); }, work);
  }
  Result<int> SchemaVersion() override { return store_.SchemaVersion(); }

  int rolledBack = 0;
  // Every transaction conflicts, as when the store gives up on one that
  // kept colliding with others.
  bool giveUp = false;

 private:
  template <typename Tx, typename Begin>
  Status twice(Begin begin, const std::function<Status(Tx&)>& work) {
    Status first = begin([&](Tx& tx) -> Status {
      QZ_RETURN_IF_ERROR(work(tx));
      return std::unexpected(Error("a concurrent transaction conflicted", ErrorKind::kConflict));
    });
    if (first || first.error().Kind() != ErrorKind::kConflict || giveUp) return first;
    ++rolledBack;
    return begin(work);
  }

  store::Store& store_;
};

class RetriedTransactionsTest : public VaultAPITest {
 protected:
  void SetUp() override {
    h.ServeThrough(conflicting_);
    VaultAPITest::SetUp();  // signs in: lookup, SRP exchange (with a later write), verification
  }

  std::vector<std::string> keptFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(files_.path() + "/files"))
      if (entry.is_regular_file()) names.push_back(entry.path().filename());
    return names;
  }

  ConflictingOnce conflicting_{h.Store()};
};

TEST_F(RetriedTransactionsTest, ASigninAndItsRequestsServeAsUsual) {
  EXPECT_GT(conflicting_.rolledBack, 0);
  Response keySets = h.SessionCall(owner, "GET", "/api/v1/account/keysets");
  ASSERT_EQ(keySets.status, 200) << keySets.body;
  EXPECT_TRUE(owner.Open(keySets).is_object());
  // Each request of the session was remembered once: a request sent again
  // is refused as a replay, not let through or failed otherwise.
  std::string requestID = std::to_string(++owner.requestID);
  const std::string target = "/api/v1/vault";
  auto headers = h.SessionHeaders(owner, "POST", target, requestID);
  const std::string body = owner.Seal("{}");
  EXPECT_EQ(h.Call("POST", target, body, headers).status, 400);
  EXPECT_EQ(h.Call("POST", target, body, headers).status, 401);
}

TEST_F(RetriedTransactionsTest, AChangeIsMadeOnce) {
  const uint32_t before = vault(personal).contentVersion;
  Response r = patch(owner, list({item("first", 0)}));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(owner.Open(r), nlohmann::json::parse(R"({"contentVersion":)" + std::to_string(before + 1) +
                                                  R"(,"updatedItems":{"first":1}})"));
  EXPECT_EQ(vault(personal).contentVersion, before + 1);
  EXPECT_EQ(auditEvents("create", "item"), 1);
}

TEST_F(RetriedTransactionsTest, AChangeThatKeepsConflictingIsRefusedAsBusyAndChangesNothing) {
  const uint32_t before = vault(personal).contentVersion;
  conflicting_.giveUp = true;
  Response r = patch(owner, list({item("first", 0)}));
  conflicting_.giveUp = false;
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_NE(r.body.find("try again"), std::string::npos) << r.body;
  EXPECT_EQ(vault(personal).contentVersion, before);
  EXPECT_EQ(auditEvents("create", "item"), 0);
}

// The bytes of an upload, in memory or spooled to a file, are kept once:
// the run that was rolled back leaves no file behind.
TEST_F(RetriedTransactionsTest, AnUploadKeepsOneFile) {
  for (bool spooled : {false, true}) {
    for (const auto& name : keptFiles()) fs::remove(files_.path() + "/files/" + name);
    Request request;
    request.method = "POST";
    request.rawPath = "/api/v2/file";
    request.headers["Host"] = kHost;
    for (auto& [name, value] : h.SessionHeaders(owner, "POST", "/api/v2/file", std::to_string(++owner.requestID)))
      request.headers[name] = value;
    request.headers[protocol::kContentTypeHeader] = protocol::kOctetStream;
    if (spooled) {
      request.bodyFile = files_.path() + "/files/incoming/upload";
      std::ofstream(request.bodyFile, std::ios::binary) << "spooled bytes";
    } else {
      request.body = "bytes in memory";
    }
    Response r = h.api().Handle(request);
    ASSERT_EQ(r.status, 200) << r.body;
    auto reply = json::Decode<protocol::FileUpload>(owner.OpenText(r));
    ASSERT_TRUE(reply);
    EXPECT_EQ(keptFiles(), std::vector<std::string>{reply->FileID}) << "spooled: " << spooled;
    std::ifstream kept(files_.path() + "/files/" + reply->FileID, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), spooled ? "spooled bytes" : "bytes in memory");
  }
  EXPECT_EQ(auditEvents("create", "file"), 2);
}

}  // namespace
}  // namespace qz::qzd::api
