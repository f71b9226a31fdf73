// Documents with the real qz and qzd: files up and down with their exact
// bytes, the integrity check, the listing, the vault a document goes to,
// who may fetch a file, which file references an item may carry, files too
// large for a document or for the account's quota, and document details
// written by someone else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "integration/pattern_file.h"
#include "integration/vault_fixture.h"
#include "qz/base64/base64.h"
#include "qz/client/items.h"
#include "qz/client/key_sets.h"
#include "qz/client/vaults.h"
#include "qz/crypto/sha/sha.h"

namespace qz::testing {
namespace {

namespace fs = std::filesystem;

// Runs qz as `user` with its standard output going to the file, for a
// download too large to hold in memory.
RunResult QzToFile(const QzUser& user, std::vector<std::string> args, const std::string& path) {
  args.insert(args.begin(), {"-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh", path, QzBinary()});
  RunOptions options;
  options.env = EnvWith({"HOME=" + user.Home(), "TMPDIR=" + user.Tmp()}, kProxyVariables);
  options.timeoutSeconds = 60;
  return Run("/bin/sh", args, options);
}

class DocumentsTest : public VaultTest {
 protected:
  std::string personalVault() {
    auto vaults = QzJSON({"list", "vaults"});
    return vaults.empty() ? "" : vaults[0]["uuid"].get<std::string>();
  }

  // A file of the pattern in the test's folder.
  std::string patternFile(const std::string& name, uint64_t size) {
    std::string path = files_.path() + "/" + name;
    WritePattern(path, size);
    return path;
  }

  // Uploads the file with qz; the new item's UUID.
  std::string upload(const std::string& path, std::vector<std::string> flags = {}) {
    std::vector<std::string> args{"create", "document", path};
    args.insert(args.end(), flags.begin(), flags.end());
    auto made = QzJSON(args);
    return made.is_object() ? made.value("uuid", "") : "";
  }

  // The document attributes of the item, as qz shows them.
  nlohmann::json attributes(const std::string& uuid) {
    return QzJSON({"get", "item", uuid})["details"]["documentAttributes"];
  }

  // The file as qzd keeps it.
  std::string storedFile(const std::string& uuid) {
    return Server().DbPath() + ".files/" + attributes(uuid)["documentId"].get<std::string>();
  }

  // The owner's one vault, opened through the session, for requests qz
  // would not send.
  client::DecryptedVault onlyVault(SessionAPI& api) {
    auto keySets = client::GetKeySets(*api);
    if (!keySets) {
      ADD_FAILURE() << keySets.error().Text();
      return {};
    }
    auto vaults = client::GetAllVaults(*api, keySets->KeySets);
    if (!vaults || vaults->size() != 1) {
      ADD_FAILURE() << "the owner has not one vault";
      return {};
    }
    return vaults->front();
  }

  // The items of the owner's vaults, as the server holds them.
  nlohmann::json heldItems() { return QzJSON({"list", "items", "--include-trash"}); }

  // A second user of the owner's account, signed in with a qz of its own.
  void addRobin() {
    RunResult r = Server().Admin({"user", "add", "--account", owner.accountUUID, "--email",
                                  "robin" + std::to_string(++robins_) + "@example.com", "--iterations", "1000"},
                                 std::string(kPassword) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(ParseProvisioned(r.out, &robin));
    robin.password = kPassword;
    robinToken = SignIn(robinQz, robin);
    ASSERT_FALSE(robinToken.empty());
  }

  TempDir files_;
  QzUser robinQz;
  QzdUser robin;
  std::string robinToken;
  static inline int robins_ = 0;
};

TEST_F(DocumentsTest, FilesComeBackWithTheirExactBytes) {
  const std::string personal = personalVault();
  for (uint64_t size : {uint64_t{0}, uint64_t{37}, uint64_t{300} << 20}) {
    const std::string name = "file-" + std::to_string(size);
    RunResult made = Qz({"create", "document", patternFile(name, size)});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    auto out = nlohmann::json::parse(made.out);
    const std::string uuid = out["uuid"];
    EXPECT_EQ(made.out, "{\"uuid\":\"" + uuid + "\",\"vaultUuid\":\"" + personal + "\"}\n");

    // The download goes to a file, read back a piece at a time.
    const std::string downloaded = files_.path() + "/got-" + name;
    RunResult got = QzToFile(qz, {"get", "document", uuid, "--session=" + token}, downloaded);
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(FileIsPattern(downloaded, size)) << name;
    fs::remove(downloaded);

    auto a = attributes(uuid);
    EXPECT_EQ(a["unencryptedSize"], size);
    EXPECT_EQ(a["encryptedSize"], size + 16);
    EXPECT_EQ(a["fileName"], name);
    EXPECT_EQ(QzJSON({"get", "item", uuid})["overview"]["title"], name);
    fs::remove(files_.path() + "/" + name);
  }
  // The spooled download left nothing behind.
  for (const auto& entry : fs::directory_iterator(qz.Tmp()))
    EXPECT_TRUE(entry.is_directory()) << entry.path();

  // A title and tags of the user's; found by title.
  const std::string titled = upload(patternFile("notes.txt", 5), {"--title=My notes", "--tags=a,b"});
  auto overview = QzJSON({"get", "item", titled})["overview"];
  EXPECT_EQ(overview["title"], "My notes");
  EXPECT_EQ(overview["tags"], nlohmann::json::parse(R"(["a","b"])"));
  EXPECT_TRUE(IsPattern(Qz({"get", "document", "my NOTES"}).out, 5));
}

TEST_F(DocumentsTest, ADamagedFileGivesNoOutput) {
  const std::string uuid = upload(patternFile("damaged", 100000));
  const std::string stored = storedFile(uuid);
  {
    std::fstream f(stored, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(500);
    const char byte = static_cast<char>(f.get());
    f.seekp(500);
    f.put(static_cast<char>(byte ^ 1));
  }
  RunResult got = Qz({"get", "document", uuid});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_TRUE(IsErrorLine(got.err, "File is incomplete or damaged: download canceled")) << got.err;
}

// --output writes the file to a path, readable by the user alone, and
// prints nothing; a download that fails its integrity hash or its tag
// leaves whatever was at the path, and no temporary file beside it.
TEST_F(DocumentsTest, ADocumentToAFileReplacesItOnlyWhenWhole) {
  const std::string uuid = upload(patternFile("report", 100000));
  TempDir out;
  const std::string path = out.path() + "/report";
  WriteFile(path, "what was there");
  fs::permissions(path, fs::perms(0644));
  auto folderHoldsOnly = [&](const std::string& content) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"report"});
    EXPECT_EQ(ReadFile(path), content);
  };

  RunResult got = Qz({"get", "document", "report", "--output=" + path});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "");
  EXPECT_TRUE(FileIsPattern(path, 100000));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
  folderHoldsOnly(ReadFile(path));

  // One byte of the stored file changed: the integrity hash fails. Then the
  // item's hash made to match it: the tag fails.
  WriteFile(path, "what was there");
  const std::string stored = storedFile(uuid);
  std::string damaged = ReadFile(stored);
  damaged[500] ^= 1;
  WriteFile(stored, damaged);
  RunResult hashFails = Qz({"get", "document", uuid, "--output=" + path});
  EXPECT_EQ(hashFails.status, 1);
  EXPECT_EQ(hashFails.out, "");
  EXPECT_TRUE(IsErrorLine(hashFails.err, "File is incomplete or damaged: download canceled")) << hashFails.err;
  folderHoldsOnly("what was there");

  {
    auto session = SavedSession(qz, token);
    ASSERT_TRUE(session) << session.error().Text();
    SessionAPI api(*session);
    const client::DecryptedVault vault = onlyVault(api);
    auto held = client::GetItemFromVault(*api, vault.Vault.UUID, uuid);
    ASSERT_TRUE(held) << held.error().Text();
    auto details = client::DecryptDetailsJSON(held->Item, vault.Key);
    ASSERT_TRUE(details) << details.error().Text();
    (*details)["documentAttributes"]["integrityHash"] = base64::RawURLEncode(crypto::sha::Sha256(damaged));
    ASSERT_TRUE(client::SetDetails(held->Item, vault.Key, details->dump()));
    auto updated = client::UpdateVaultItem(*api, vault, held->Item);
    ASSERT_TRUE(updated && updated->FailedItems.empty()) << (updated ? "" : updated.error().Text());
  }
  RunResult tagFails = Qz({"get", "document", uuid, "--output=" + path});
  EXPECT_EQ(tagFails.status, 1);
  EXPECT_EQ(tagFails.out, "");
  EXPECT_FALSE(IsErrorLine(tagFails.err, "File is incomplete or damaged: download canceled")) << tagFails.err;
  EXPECT_TRUE(std::regex_match(tagFails.err, std::regex(kLogHeader + R"(\(ERROR\) .+\n)"))) << tagFails.err;
  folderHoldsOnly("what was there");

  const struct {
    std::string output, error;
  } refused[] = {
      {"", "Flag --output needs the path of a file: --output=PATH"},
      {out.path() + "/nosuch/report", "open " + out.path() + "/nosuch/.report.tmp-"},
  };
  for (const auto& c : refused) {
    RunResult r = Qz({"get", "document", "report", "--output=" + c.output});
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "") << c.error;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\(ERROR\) )" + Literally(c.error)))) << r.err;
  }
  folderHoldsOnly("what was there");
}

TEST_F(DocumentsTest, ListsTheDocumentsOfOneVaultOrOfAll) {
  EXPECT_EQ(Qz({"list", "documents"}).out, "[]\n");
  const std::string personal = personalVault();
  ASSERT_EQ(Qz({"create", "vault", "Work"}).status, 0);
  const std::string work = QzJSON({"list", "vaults"})[1]["uuid"];
  const std::string inWork = upload(patternFile("a", 1), {"--vault=Work"});
  const std::string inPersonal = upload(patternFile("b", 1));
  ASSERT_EQ(Qz({"create", "item", "password", "{}", "--title=Not a document"}).status, 0);
  const std::string trashed = upload(patternFile("c", 1));
  ASSERT_EQ(Qz({"delete", "item", trashed}).status, 0);

  auto row = [](const std::string& uuid, const std::string& vault) {
    return "{\"uuid\":\"" + uuid + "\",\"vaultUuid\":\"" + vault + "\"}";
  };
  RunResult all = Qz({"list", "documents"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "[" + row(inPersonal, personal) + "," + row(trashed, personal) + "," + row(inWork, work) + "]\n");
  EXPECT_EQ(Qz({"list", "documents", "--vault=work"}).out, "[" + row(inWork, work) + "]\n");
  RunResult missing = Qz({"list", "documents", "--vault=nosuch"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(IsErrorLine(missing.err, "Vault nosuch not found")) << missing.err;
}

TEST_F(DocumentsTest, AVaultNameTwoVaultsShareUploadsNothing) {
  for (const char* name : {"Work", "work"}) ASSERT_EQ(Qz({"create", "vault", name}).status, 0);
  const std::string work = QzJSON({"list", "vaults"})[1]["uuid"];
  const std::string path = patternFile("shared", 10);
  const std::string logBefore = Server().Stderr();
  RunResult ambiguous = Qz({"create", "document", path, "--vault=WORK"});
  EXPECT_EQ(ambiguous.status, 1);
  EXPECT_EQ(ambiguous.out, "");
  EXPECT_TRUE(IsErrorLine(ambiguous.err, "2 vaults found with query WORK, please use a UUID to specify the vault"))
      << ambiguous.err;
  EXPECT_EQ(Server().Stderr().substr(logBefore.size()).find("/api/v2/file"), std::string::npos);
  EXPECT_EQ(QzJSON({"create", "document", path, "--vault=" + work})["vaultUuid"], work);
}

TEST_F(DocumentsTest, CommandsCheckTheirArguments) {
  const std::string login = QzJSON({"create", "item", "login", "{}", "--title=Shop"})["uuid"];
  fs::create_directory(files_.path() + "/folder");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"create", "document"}, "Missing argument: upload path"},
      {{"get", "document"}, "Missing argument: document query"},
      {{"get", "document", "shop"}, login + " is not a document"},
      {{"get", "document", "nosuch"}, "Item nosuch not found"},
      {{"create", "document", files_.path() + "/nosuch"},
       "open " + files_.path() + "/nosuch: No such file or directory"},
      {{"create", "document", files_.path() + "/folder"}, "open " + files_.path() + "/folder: not a regular file"},
      // The vault is chosen before the file is read.
      {{"create", "document", files_.path() + "/nosuch", "--vault=nosuch"}, "Vault nosuch not found"},
  };
  for (const auto& c : cases) {
    RunResult r = Qz(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "") << c.error;
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
}

// The encrypted size, the file and its 16-byte tag, must fit 32 bits: a
// larger file is refused, once the vault is chosen, before a byte of it is
// read or uploaded.
TEST_F(DocumentsTest, FilesTooLargeForADocumentAreRefusedBeforeAnythingIsSent) {
  for (uint64_t size : {(uint64_t{1} << 32) - 16, uint64_t{1} << 32, uint64_t{5} << 30}) {
    const std::string path = files_.path() + "/sparse";
    {
      std::ofstream(path, std::ios::binary).flush();
    }
    fs::resize_file(path, size);
    const std::string logBefore = Server().Stderr();
    RunResult r = Qz({"create", "document", path});
    EXPECT_EQ(r.status, 1) << size;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsErrorLine(r.err, "open " + path + ": the file is too large for a document (" + std::to_string(size) +
                                       " bytes); a document holds at most 4294967279 bytes"))
        << r.err;
    const std::string logged = Server().Stderr();
    ASSERT_TRUE(logged.starts_with(logBefore));
    EXPECT_EQ(logged.find("/api/v2/file", logBefore.size()), std::string::npos) << logged.substr(logBefore.size());
    EXPECT_NE(logged.find("GET /api/v1/vaults", logBefore.size()), std::string::npos) << "the vault comes first";
    fs::remove(path);
  }
}

// A user who cannot read the vault neither finds the document nor gets its
// file from qzd by asking for it directly.
TEST_F(DocumentsTest, AUserWithoutAccessGetsNothing) {
  const std::string uuid = upload(patternFile("private", 1000));
  const std::string fileID = attributes(uuid)["documentId"];
  addRobin();
  RunResult searched = robinQz({"get", "document", uuid, "--session=" + robinToken});
  EXPECT_EQ(searched.status, 1);
  EXPECT_EQ(searched.out, "");
  EXPECT_TRUE(IsErrorLine(searched.err, "Item " + uuid + " not found")) << searched.err;

  auto saved = SavedSession(robinQz, robinToken);
  ASSERT_TRUE(saved) << saved.error().Text();
  qzdtest::Session s{saved->UUID, Bytes(saved->RawKey.View()), RequestIDNow(*saved)};
  qzdtest::Client client(Server().URL());
  qzdtest::Reply asked = client.SessionRequest(s, "GET", "/api/v2/file/" + personalVault() + "/" + uuid + "/" + fileID);
  EXPECT_EQ(asked.status, 403);
  EXPECT_EQ(qzdtest::Parse(asked)["errorMessage"], "You do not have access to this vault.");
}

// Once the vault is granted to a second user, that user finds the
// document and gets its exact bytes.
TEST_F(DocumentsTest, AUserGrantedTheVaultGetsTheDocument) {
  ASSERT_EQ(Qz({"create", "vault", "Shared"}).status, 0);
  const std::string uuid = upload(patternFile("shared", 70000), {"--vault=Shared"});
  addRobin();
  RunResult granted = Qz({"add", robin.email, "Shared"});
  ASSERT_EQ(granted.status, 0) << granted.err;
  RunResult got = robinQz({"get", "document", uuid, "--session=" + robinToken});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_TRUE(IsPattern(got.out, 70000));
}

// An item may refer only to a file of its account, with the reference
// signed by that file's key for the item; any other is refused whole.
TEST_F(DocumentsTest, AnItemCannotReferToAFileItMayNotUse) {
  const std::string mine = upload(patternFile("mine", 10));
  const std::string myFile = attributes(mine)["documentId"];

  // A file of another account, and the key that signs references to it.
  QzUser otherQz;
  QzdUser other;
  RunResult made = Server().Admin({"account", "create", "--email", "other@example.org", "--name", "Otto Other",
                                   "--iterations", "1000"},
                                  std::string(kPassword) + "\n");
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_TRUE(ParseProvisioned(made.out, &other));
  other.password = kPassword;
  const std::string otherToken = SignIn(otherQz, other);
  RunResult theirs = otherQz({"create", "document", patternFile("theirs", 10), "--session=" + otherToken});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  RunResult theirItem =
      otherQz({"get", "item", nlohmann::json::parse(theirs.out)["uuid"], "--session=" + otherToken});
  auto theirAttributes = nlohmann::json::parse(theirItem.out)["details"]["documentAttributes"];
  auto theirKey = json::Read<crypto::SymmetricKey>(theirAttributes["signingKey"]);
  ASSERT_TRUE(theirKey);

  qzdtest::Client client(Server().URL());
  qzdtest::Session s = RawSession();
  const std::string vault = personalVault();
  auto held = s.Open(client.SessionRequest(s, "GET", "/api/v1/vault/" + vault + "/item/" + mine))["item"];
  ASSERT_EQ(held["fileReferences"].size(), 1u) << held;
  const nlohmann::json itemsBefore = heldItems();

  auto signedReference = [&](const std::string& fileID, const crypto::SymmetricKey& key, const std::string& item) {
    auto reference = protocol::FileReferenceForFile(fileID, key, item, 1);
    return nlohmann::json::parse(json::Encode(*reference));
  };
  struct Case {
    std::string what;
    nlohmann::json reference;
  };
  const Case cases[] = {
      {"a forged signature", {{"fileId", myFile}, {"signature", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}}},
      {"another account's file", signedReference(theirAttributes["documentId"], *theirKey, mine)},
      {"an unknown file", signedReference("aaaaaaaaaaaaaaaaaaaaaaaaaa", *theirKey, mine)},
  };
  for (const Case& c : cases) {
    nlohmann::json changed = held;
    changed["fileReferences"].push_back(c.reference);
    changed["trashed"] = "Y";
    auto vaults = s.Open(client.SessionRequest(s, "GET", "/api/v1/vaults"));
    const uint32_t contentVersion = vaults[0]["contentVersion"];
    qzdtest::Reply r = client.SessionRequest(
        s, "PATCH", "/api/v2/vault/" + vault + "/" + std::to_string(contentVersion) + "/items",
        nlohmann::json::array({changed}).dump());
    EXPECT_EQ(r.status, 403) << c.what << ": " << r.body;
    EXPECT_EQ(qzdtest::Parse(r)["errorMessage"], "An item refers to a file it may not use.") << c.what;
  }
  EXPECT_EQ(heldItems(), itemsBefore);
  EXPECT_TRUE(IsPattern(Qz({"get", "document", mine}).out, 10));
}

// Document details that another member of a shared vault could write: an
// ID that would leave its path segment stays in it, and details without
// the document's ID or signing key make no file reference and no crash.
TEST_F(DocumentsTest, DocumentDetailsFromSomeoneElseAreHandledSafely) {
  auto session = SavedSession(qz, token);
  ASSERT_TRUE(session) << session.error().Text();
  SessionAPI api(*session);
  const client::DecryptedVault opened = onlyVault(api);
  auto create = [&](const std::string& title, const std::string& details) {
    client::DecOverview overview;
    overview.Title = title;
    auto reply = client::CreateVaultItem(*api, opened, "006", overview, details);
    EXPECT_TRUE(reply && reply->UpdatedItems.size() == 1) << (reply ? "" : reply.error().Text());
    return reply && !reply->UpdatedItems.empty() ? reply->UpdatedItems.begin()->first : "";
  };
  const std::string key = R"({"alg":"A256GCM","ext":true,"k":"ad3aeS9hOUdwMUSErzAt_B1GkPZ0rGEXdtSYirjK51U","key_ops":["encrypt","decrypt"],"kty":"oct","kid":"k"})";
  const std::string escaping =
      create("Escaping", R"({"documentAttributes":{"documentId":"x/../../v1/vaults?y#z","nonce":"AAAAAAAAAAAAAAAA",)"
                         R"("integrityHash":"h","encryptionKey":)" + key + "}}");
  const std::string noID = create("No ID", R"({"documentAttributes":{"signingKey":)" + key + "}}");
  ASSERT_FALSE(escaping.empty());
  ASSERT_FALSE(noID.empty());

  qzdtest::Client client(Server().URL());
  qzdtest::Session s = RawSession();
  const std::string vault = personalVault();
  for (const std::string& uuid : {escaping, noID}) {
    auto held = s.Open(client.SessionRequest(s, "GET", "/api/v1/vault/" + vault + "/item/" + uuid))["item"];
    EXPECT_FALSE(held.contains("fileReferences")) << held;
  }

  const std::string logBefore = Server().Stderr();
  RunResult got = Qz({"get", "document", "Escaping"});
  EXPECT_EQ(got.status, 404 & 0xFF) << got.err;
  EXPECT_EQ(got.out, "");
  EXPECT_TRUE(IsErrorLine(got.err, "404: The item refers to no such file.")) << got.err;
  const std::string logged = Server().Stderr().substr(logBefore.size());
  EXPECT_NE(logged.find("/api/v2/file/" + vault + "/" + escaping + "/x%2F..%2F..%2Fv1%2Fvaults%3Fy%23z"),
            std::string::npos)
      << logged;

  RunResult notDocument = Qz({"get", "document", "No ID"});
  EXPECT_TRUE(IsErrorLine(notDocument.err, noID + " is not a document")) << notDocument.err;
  // Changing such an item makes no reference either: it goes to the trash.
  for (const std::string& uuid : {escaping, noID}) {
    RunResult trashed = Qz({"delete", "item", uuid});
    EXPECT_EQ(trashed.status, 0) << trashed.err;
  }
  EXPECT_EQ(Qz({"list", "items"}).out, "[]\n");
}

class DocumentQuotaTest : public SigninTest {
 protected:
  QzdOptions Options() const override {
    QzdOptions options;
    options.serveArgs = {"--file-quota-bytes", "1000"};
    return options;
  }
};

// The files of an account fit in its quota; an upload beyond it fails with
// the server's error, which says how much room is left, and leaves nothing.
TEST_F(DocumentQuotaTest, AnUploadBeyondTheQuotaFailsWithAClearError) {
  const std::string token = SignedIn(qz());
  ASSERT_FALSE(token.empty());
  TempDir files;
  WritePattern(files.path() + "/small", 500);
  WritePattern(files.path() + "/large", 2000);
  RunResult small = qz()({"create", "document", files.path() + "/small", "--session=" + token});
  ASSERT_EQ(small.status, 0) << small.err;

  RunResult large = qz()({"create", "document", files.path() + "/large", "--session=" + token});
  EXPECT_EQ(large.status, 413 & 0xFF);
  EXPECT_EQ(large.out, "");
  EXPECT_TRUE(IsErrorLine(large.err, "413: The account's file storage is full: a file of 2016 bytes does not fit "
                                     "in the 484 bytes left of 1000."))
      << large.err;
  RunResult listed = qz()({"list", "documents", "--session=" + token});
  EXPECT_EQ(nlohmann::json::parse(listed.out).size(), 1u) << listed.out;
  EXPECT_TRUE(fs::is_empty(qzd().DbPath() + ".files/incoming"));
  size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(qzd().DbPath() + ".files")) kept += entry.is_regular_file();
  EXPECT_EQ(kept, 1u);
}

}  // namespace
}  // namespace qz::testing
