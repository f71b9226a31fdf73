// Items with the real qz and qzd: the template workflow, finding items by
// query, the trash, the vault an item goes to, and what a failing search
// reports.
#include <gtest/gtest.h>

#include <regex>

#include "integration/vault_fixture.h"

namespace qz::testing {
namespace {

// Adds short cuts for the steps these tests repeat; signing in, the server and the commands that
// run qz come from VaultTest.
class ItemsTest : public VaultTest {
 protected:
  // Expects exactly one vault, so a test has to call this before it creates another. The empty
  // string returned for an empty list avoids indexing into nothing; the failed expectation has
  // already been recorded.
  std::string personalVault() {
    auto vaults = QzJSON({"list", "vaults"});
    EXPECT_EQ(vaults.size(), 1u) << vaults;
    return vaults.empty() ? "" : vaults[0]["uuid"].get<std::string>();
  }

  // How many item updates the server has logged.
  static int patchesLogged() {
    // Counts "PATCH " in everything the server has written to standard error so far, so only the
    // difference between two calls says something about the step between them.
    const std::string log = Server().Stderr();
    int n = 0;
    for (size_t at = log.find("PATCH "); at != std::string::npos; at = log.find("PATCH ", at + 1)) ++n;
    return n;
  }

  // Creates an item and returns its UUID.
  std::string create(std::vector<std::string> args) {
    // Callers pass what follows "create item": the type, the details and any flags. An empty
    // result means that the command printed no object with a UUID, so callers whose later checks
    // need the item test for that.
    args.insert(args.begin(), {"create", "item"});
    auto made = QzJSON(args);
    return made.is_object() ? made.value("uuid", "") : "";
  }
};

// Follows the way a script makes an item: fetch the template, fill it in, encode it, create the
// item and read it back. Each step uses the output of the one before.
TEST_F(ItemsTest, TemplateWorkflowFromSkeletonToItem) {
  auto listed = QzJSON({"list", "templates"});
  ASSERT_TRUE(listed.is_array());
  // Compares whole objects, so an entry with any key besides uuid and name would not match.
  EXPECT_NE(std::find(listed.begin(), listed.end(), nlohmann::json{{"uuid", "001"}, {"name", "Login"}}), listed.end())
      << listed;

  // Template names are matched without regard to case: "LOGIN" finds Login.
  RunResult skeleton = Qz({"get", "template", "LOGIN"});
  ASSERT_EQ(skeleton.status, 0) << skeleton.err;
  auto body = nlohmann::json::parse(skeleton.out);
  // The code below writes to the first two fields, so the test stops here if the skeleton has
  // another number of them.
  ASSERT_EQ(body["fields"].size(), 2u);
  EXPECT_EQ(body["passwordHistory"], nlohmann::json::array());
  ASSERT_FALSE(body["sections"].empty());
  body["fields"][0]["value"] = "robin";
  // Angle brackets, an ampersand and quotes have to survive encoding, encryption and printing;
  // their escaped form is checked at the end.
  body["fields"][1]["value"] = "s3cret <&> \"quoted\"";
  body["notesPlain"] = "first line\nsecond line";

  // dump() writes everything on one line and the line break in notesPlain as an escape, so encode,
  // which trims and joins lines, leaves the text as it is.
  RunResult encoded = qz({"encode"}, body.dump() + "\n");
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  // Drops the line break that encode prints, leaving the bare base64url text for the argument.
  const std::string details = encoded.out.substr(0, encoded.out.size() - 1);

  RunResult made = Qz({"create", "item", "login", details, "--title=Example",
                       "--url=https://www.shop.example.co.uk/login", "--tags=a,,b"});
  ASSERT_EQ(made.status, 0) << made.err;
  auto out = nlohmann::json::parse(made.out);
  const std::string uuid = out["uuid"];
  // Compares the exact text, which fixes the order of the keys, the lack of spaces and the final
  // line break.
  EXPECT_EQ(made.out, "{\"uuid\":\"" + uuid + "\",\"vaultUuid\":\"" + personalVault() + "\"}\n");

  RunResult shown = Qz({"get", "item", "Example"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  auto item = nlohmann::json::parse(shown.out);
  // Compares parsed JSON, so the order of keys does not matter here.
  EXPECT_EQ(item["details"], body);
  EXPECT_EQ(item["templateUuid"], "001");
  EXPECT_EQ(item["changerUuid"], owner.userUUID);
  // The address appears both as url and as an entry of URLs with an empty label. "a,,b" is split
  // at each comma and keeps the empty tag in the middle.
  EXPECT_EQ(item["overview"], nlohmann::json::parse(
                                  R"({"ainfo":"","title":"Example","url":"https://www.shop.example.co.uk/login",)"
                                  R"("URLs":[{"l":"","u":"https://www.shop.example.co.uk/login"}],"tags":["a","","b"]})"));
  // For an item outside the trash, get item leaves the key out, whereas list items prints
  // "trashed":"N".
  EXPECT_FALSE(item.contains("trashed"));
  EXPECT_TRUE(std::regex_match(item["createdAt"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000 UTC)")))
      << item["createdAt"];
  // The details are written back sorted, and <, > and & escaped.
  EXPECT_NE(shown.out.find(R"("details":{"fields":[)"), std::string::npos) << shown.out;
  // Looks at the raw output, because parsing it would turn the escapes back into plain characters
  // and hide a change.
  EXPECT_NE(shown.out.find(R"(s3cret \u003c\u0026\u003e \"quoted\")"), std::string::npos) << shown.out;
}

TEST_F(ItemsTest, QueriesFindByUUIDTitleAinfoAndDomain) {
  const std::string uuid = create({"login", "{}", "--title=Example", "--url=https://www.shop.example.co.uk/x"});
  ASSERT_FALSE(uuid.empty());
  // A second item that no query below should return, so that a hit has to be the result of
  // matching.
  create({"password", "{}", "--title=Other"});
  struct Case {
    std::string query;
    bool found;
  };
  const Case cases[] = {
      {uuid, true},       {"example", true},           {"EXAMPLE", true},     {"@Example", true},
      {"shop.example.co.uk", false}, {"example.co.uk", true}, {"@example.co.uk", true},
      {"Example.co.uk", false},       {"https://www.shop.example.co.uk/x", false}, {"Exampl", false},
  };
  for (const auto& c : cases) {
    RunResult r = Qz({"get", "item", c.query});
    if (c.found) {
      EXPECT_EQ(r.status, 0) << c.query << ": " << r.err;
      // Success alone would not show which of the two items was found, so the UUID is checked too.
      EXPECT_NE(r.out.find("\"uuid\":\"" + uuid + "\""), std::string::npos) << c.query;
    } else {
      EXPECT_EQ(r.status, 1) << c.query;
      EXPECT_TRUE(IsErrorLine(r.err, "Item " + c.query + " not found")) << c.query << ": " << r.err;
    }
  }
  // The error depends on where the search fails: an unknown vault is reported as such, and an item
  // missing from a named vault gets a different text from one missing in a search of all vaults.
  RunResult named = Qz({"get", "item", "Example", "--vault=nosuch"});
  EXPECT_TRUE(IsErrorLine(named.err, "Vault nosuch not found.")) << named.err;
  RunResult inVault = Qz({"get", "item", "Missing", "--vault=" + personalVault()});
  EXPECT_TRUE(IsErrorLine(inVault.err, "Unable to find item")) << inVault.err;
}

// Deleting moves an item to the trash, from which it can still be listed and its overview read.
TEST_F(ItemsTest, TrashedItemsAndDeletingTwice) {
  const std::string kept = create({"secure note", "{\"notesPlain\":\"keep\"}", "--title=Kept"});
  const std::string gone = create({"secure note", "{}", "--title=Gone"});
  ASSERT_FALSE(gone.empty());
  RunResult first = Qz({"delete", "item", "Gone"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "");

  // Without --include-trash the deleted item is left out; with it, the item follows the kept one,
  // in the order of creation.
  auto listed = QzJSON({"list", "items"});
  ASSERT_EQ(listed.size(), 1u) << listed;
  EXPECT_EQ(listed[0]["uuid"], kept);
  EXPECT_EQ(listed[0]["trashed"], "N");
  auto all = QzJSON({"list", "items", "--include-trash"});
  ASSERT_EQ(all.size(), 2u) << all;
  EXPECT_EQ(all[1]["uuid"], gone);
  EXPECT_EQ(all[1]["trashed"], "Y");
  EXPECT_EQ(all[1]["overview"]["title"], "Gone");

  // Already in the trash: nothing is sent, and that is no error.
  const int patches = patchesLogged();
  // Status 0 would look the same if the update had been sent again, so the server's count of PATCH
  // requests is compared as well.
  RunResult again = Qz({"delete", "item", gone});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(patchesLogged(), patches);
}

TEST_F(ItemsTest, ListsRowsVaultByVaultInTheServersOrder) {
  const std::string personal = personalVault();
  ASSERT_EQ(Qz({"create", "vault", "Work"}).status, 0);
  // The new vault is listed after the personal one, hence index 1.
  const std::string work = QzJSON({"list", "vaults"})[1]["uuid"];
  const std::string first = create({"password", "{}", "--title=First"});
  const std::string second = create({"secure note", "{}", "--title=Second <&>", "--tags=x"});
  const std::string third = create({"login", "{}", "--title=Third", "--vault=" + work});
  // Builds one expected row as text rather than JSON, so that the order of keys and the spacing
  // are compared too.
  auto row = [](const std::string& uuid, const std::string& vault, const std::string& templateUUID,
                const std::string& overview) {
    return "{\"uuid\":\"" + uuid + "\",\"vaultUuid\":\"" + vault + "\",\"trashed\":\"N\",\"templateUuid\":\"" +
           templateUUID + "\",\"overview\":" + overview + "}";
  };
  RunResult listed = Qz({"list", "items"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // Overview keys come out sorted, so tags stands between ainfo and title, and it is left out when
  // no tags were given. <, & and > in a title are escaped as they are in details.
  EXPECT_EQ(listed.out, "[" + row(first, personal, "005", R"({"ainfo":"","title":"First"})") + "," +
                            row(second, personal, "003", R"({"ainfo":"","tags":["x"],"title":"Second \u003c\u0026\u003e"})") +
                            "," + row(third, work, "001", R"({"ainfo":"","title":"Third"})") + "]\n");
}

TEST_F(ItemsTest, VaultChoiceWithAndWithoutTheFlag) {
  const std::string personal = personalVault();
  // The two names differ only in case, which makes any spelling of "work" ambiguous when vaults
  // are looked up by name.
  for (const char* name : {"Work", "work"}) ASSERT_EQ(Qz({"create", "vault", name}).status, 0);
  auto vaults = QzJSON({"list", "vaults"});
  ASSERT_EQ(vaults.size(), 3u) << vaults;
  // Vaults are listed in the order they were made here, with the personal one first, so index 1 is
  // "Work".
  const std::string work = vaults[1]["uuid"];

  // Without --vault the item goes to the personal vault, even though there are two others.
  auto toPersonal = QzJSON({"create", "item", "password", "{}"});
  EXPECT_EQ(toPersonal["vaultUuid"], personal);
  // Two vaults answer to "work": the item goes nowhere until one is named.
  RunResult ambiguous = Qz({"create", "item", "password", "{}", "--vault=WORK"});
  EXPECT_EQ(ambiguous.status, 1);
  EXPECT_TRUE(IsErrorLine(ambiguous.err, "2 vaults found with query WORK, please use a UUID to specify the vault"))
      << ambiguous.err;
  // A UUID names exactly one vault, so it works where the name did not.
  auto toWork = QzJSON({"create", "item", "password", "{}", "--vault=" + work, "--title=In work"});
  EXPECT_EQ(toWork["vaultUuid"], work);
  auto inWork = QzJSON({"list", "items", "--vault=" + work});
  // One row shows two things: the item in the personal vault is filtered out, and the ambiguous
  // attempt before stored nothing here.
  ASSERT_EQ(inWork.size(), 1u);
  EXPECT_EQ(inWork[0]["overview"]["title"], "In work");
  RunResult missing = Qz({"list", "items", "--vault=nosuch"});
  EXPECT_TRUE(IsErrorLine(missing.err, "Vault nosuch not found")) << missing.err;

  // Without the personal vault, an item needs --vault.
  ASSERT_EQ(Qz({"delete", "vault", personal}).status, 0);
  // The two vaults that remain are not used as a substitute; the command fails instead of choosing
  // one.
  RunResult none = Qz({"create", "item", "password", "{}"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(IsErrorLine(none.err, "No Personal vault found")) << none.err;
}

// Covers what the commands refuse before anything is stored: arguments left out, unknown types, a
// type with a command of its own and a flag that does not fit the type.
TEST_F(ItemsTest, CommandsCheckTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"get", "item"}, "Missing argument: item query"},
      {{"delete", "item"}, "Missing argument: item query"},
      {{"get", "template"}, "Missing argument: item type name"},
      {{"get", "template", "spaceship"}, "Item type \"spaceship\" not found."},
      {{"create", "item"}, "Missing argument: item type"},
      {{"create", "item", "login"}, "Missing argument: item details"},
      {{"create", "item", "Document", "{}"}, "To create a Document item, please use the 'create document' command"},
      {{"create", "item", "spaceship", "{}"}, "Item type \"spaceship\" not found"},
      {{"create", "item", "identity", "{}", "--url=https://example.com"},
       "Optional flag --url only allowed for Login and Password item types"},
  };
  // The message names the first argument that is missing, so "create item" asks for the type and
  // "create item login" for the details.
  for (const auto& c : cases) {
    RunResult r = Qz(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
  // Details that read neither as JSON nor as base64url of JSON: the
  // decoder's error, or the reading's when the base64url decodes.
  const Case unreadable[] = {
      {{"create", "item", "login", "not json!"}, "illegal base64 data at input byte 3"},
      {{"create", "item", "login", "aGVsbG8"}, "Item details are neither JSON nor base64url-encoded JSON"},
  };
  // Positions count from 0: in "not json!" the space at index 3 is the first character outside the
  // base64url alphabet. The second text decodes without error, but what it holds is not JSON.
  for (const auto& c : unreadable) {
    RunResult r = Qz(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
  // None of the refused commands may have left an item behind.
  EXPECT_EQ(QzJSON({"list", "items"}), nlohmann::json::array());
}

// Sends an update with an outdated item version, as a client would that read the item before
// someone else changed it.
TEST_F(ItemsTest, StaleUpdateIsRefusedAndChangesNothing) {
  const std::string uuid = create({"password", "{\"password\":\"one\"}", "--title=Versioned"});
  ASSERT_FALSE(uuid.empty());
  // Talks to the server directly, so that the test can choose the version that is sent.
  qzdtest::Client client(Server().URL());
  qzdtest::Session s = RawSession();
  const std::string vault = personalVault();
  auto held = s.Open(client.SessionRequest(s, "GET", "/api/v1/vault/" + vault + "/item/" + uuid));
  auto vaults = s.Open(client.SessionRequest(s, "GET", "/api/v1/vaults"));
  ASSERT_TRUE(vaults.is_array());
  // The vault's current content version goes into the path of the PATCH, so the item's own version
  // is the only outdated thing in the request.
  const uint32_t contentVersion = vaults[0]["contentVersion"];
  // The item as held, but with the version it had before it was stored.
  nlohmann::json stale = held["item"];
  stale["itemVersion"] = 0;
  // This is the change that would show in the list below if the server accepted the update.
  stale["trashed"] = "Y";
  auto reply = s.Open(client.SessionRequest(s, "PATCH",
                                            "/api/v2/vault/" + vault + "/" + std::to_string(contentVersion) + "/items",
                                            nlohmann::json::array({stale}).dump()));
  // The refusal is given for each item: failedItems maps the item's UUID to a code, and
  // updatedItems is missing because nothing was stored.
  EXPECT_EQ(reply["failedItems"], nlohmann::json::parse("{\"" + uuid + "\":104}")) << reply;
  EXPECT_FALSE(reply.contains("updatedItems"));
  auto listed = QzJSON({"list", "items"});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["trashed"], "N");
}

// A search stops at a server's refusal and reports it, and passes over an
// item whose overview does not open.
TEST_F(ItemsTest, ASearchOfAllVaultsPassesOverAVaultItCannotRead) {
  // Asked for before the vault "Second" is created, since personalVault() expects to find just
  // one.
  const std::string vault = personalVault();
  qzdtest::Client client(Server().URL());
  qzdtest::Session s = RawSession();
  auto vaults = s.Open(client.SessionRequest(s, "GET", "/api/v1/vaults"));
  const uint32_t contentVersion = vaults[0]["contentVersion"];
  // An item whose encrypted parts cannot be opened with the vault's key. It is sent by hand as a
  // new item, with version 0, and put into the vault that the search reads first.
  nlohmann::json garbled = {
      {"uuid", "garbledgarbledgarbledgarbl"}, {"templateUuid", "005"}, {"itemVersion", 0}, {"encryptedBy", "x"},
      {"encOverview", {{"kid", "x"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "bm9pc2U"}}},
      {"encDetails", {{"kid", "x"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "bm9pc2U"}}},
  };
  auto stored = s.Open(client.SessionRequest(
      s, "PATCH", "/api/v2/vault/" + vault + "/" + std::to_string(contentVersion) + "/items",
      nlohmann::json::array({garbled}).dump()));
  // The server stores the item without noticing that it cannot be decrypted. Had it refused, the
  // rest of the test would have nothing to pass over, so the test stops here.
  ASSERT_TRUE(stored.contains("updatedItems")) << stored;
  auto second = QzJSON({"create", "vault", "Second"});
  ASSERT_TRUE(second.is_object()) << second;
  // The item to be found lies in the second vault, out of reach unless the search gets past the
  // first.
  const std::string uuid = create({"password", "{}", "--title=Readable", "--vault=Second"});

  // Over all vaults, the vault whose overview does not decrypt is passed
  // over (said at --log-level=3) and the search goes on to the next one.
  RunResult found = Qz({"get", "item", "Readable"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find("\"uuid\":\"" + uuid + "\""), std::string::npos) << found.out;
  RunResult missing = Qz({"get", "item", "Nothing", "--log-level=3", "--log-output=1"});
  EXPECT_EQ(missing.status, 1);
  // Joins both streams, so the checks hold whichever of them the log lines are written to.
  const std::string logged = missing.out + missing.err;
  EXPECT_TRUE(std::regex_search(logged, std::regex(kLogHeader + R"(\(INFO\) Passing over vault )" + vault +
                                                   " in the search: ")))
      << logged;
  // Passing over a vault does not change the final answer: a title found nowhere is still reported
  // as not found.
  EXPECT_TRUE(std::regex_search(logged, std::regex(R"(\(ERROR\) Item Nothing not found\n)"))) << logged;
  // Asked in that vault alone, the search ends with the decryption's error.
  RunResult inVault = Qz({"get", "item", "Readable", "--vault=" + vault});
  EXPECT_EQ(inVault.status, 1);
  // Only the absence of the "not found" text is checked: to say that the item is missing would be
  // wrong for a vault that could not be read.
  EXPECT_EQ(inVault.err.find("Unable to find item"), std::string::npos) << inVault.err;

  // The session ends on the server: the search reports that, not "not found".
  ASSERT_EQ(client.SessionRequest(s, "PUT", "/api/v1/session/signout").status, 200);
  // The raw session and qz use the same session on the server, so signing out through one ends it
  // for the other.
  RunResult ended = Qz({"get", "item", "Readable"});
  // 401 is 256 + 145, so the process exits with 145.
  EXPECT_EQ(ended.status, 401 & 0xFF) << ended.err;  // the exit status keeps 8 bits
  EXPECT_TRUE(IsErrorLine(ended.err, "401: Not authenticated.")) << ended.err;
}

// --field prints one field's value alone, found as the one-time password
// is: the top-level fields, by designation or name, then the sections'
// fields, by name or title.
TEST_F(ItemsTest, OneFieldAloneForScripts) {
  // Two fields answer to "password": the top-level one by its designation and the one in the
  // section by its name. The section's value says that it is the wrong one, which makes a changed
  // search order easy to see.
  const std::string login = R"({"fields":[{"designation":"username","name":"user","type":"T","value":"robin"},)"
                            R"({"designation":"password","name":"pass","type":"P","value":"s3cret <&> \"q\""}],)"
                            R"("sections":[{"name":"extra","title":"Extra","fields":[)"
                            R"({"k":"string","n":"pin","t":"PIN code","v":"1234"},)"
                            R"({"k":"string","n":"password","t":"Other","v":"not this one"}]}]})";
  ASSERT_FALSE(create({"login", login, "--title=Shop"}).empty());
  // This item keeps its password directly under a key of the details, without a list of fields,
  // and --field=password has to find it there too.
  ASSERT_FALSE(create({"password", R"({"password":"hunter2"})", "--title=Wifi"}).empty());
  ASSERT_FALSE(create({"secure note", R"({"notesPlain":"x"})", "--title=Note"}).empty());
  // "user" matches by name and "USERNAME" by designation, in any case; "pin" and "PIN code" reach
  // the same section field by name and by title.
  const struct {
    std::string query, field, out;
  } found[] = {
      {"Shop", "password", "s3cret <&> \"q\"\n"},  // the top-level field before the section's
      {"Shop", "user", "robin\n"},
      {"Shop", "USERNAME", "robin\n"},
      {"Shop", "pin", "1234\n"},
      {"Shop", "PIN code", "1234\n"},
      {"Wifi", "password", "hunter2\n"},
  };
  for (const auto& c : found) {
    RunResult r = Qz({"get", "item", c.query, "--field=" + c.field});
    EXPECT_EQ(r.status, 0) << c.field << ": " << r.err;
    // The value is printed as it is, without JSON quotes or escapes, followed by one line break,
    // so a script can use it directly.
    EXPECT_EQ(r.out, c.out) << c.field;
    EXPECT_EQ(r.err, "") << c.field;
  }
  // The error lists the fields that can be asked for. Top-level ones appear by designation, so
  // "username" and not "user", and "password" is listed once although the section has one as well.
  // Notes do not count as a field.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"Shop", "--field=otp"}, "Item Shop has no field otp; its fields are username, password, pin"},
      {{"Note", "--field=password"}, "Item Note has no field password; it has no fields"},
      {{"Shop", "--field="}, "Flag --field needs the name of a field: --field=NAME"},
      {{"Shop", "--field"}, "Flag --field needs the name of a field: --field=NAME"},
      {{"Nothing", "--field=password"}, "Item Nothing not found"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args{"get", "item"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Qz(args);
    EXPECT_EQ(r.status, 1) << c.error;
    // With nothing on standard output, a script that captures it cannot take an error for a value.
    EXPECT_EQ(r.out, "") << c.error;
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
}

// --details-file reads an item's details from a file, or from standard
// input with "-" whether or not it is a pipe, so that no secret stands in
// the argument list.
TEST_F(ItemsTest, DetailsFromAFileOrStandardInput) {
  TempDir files;
  // The password is pasted into the JSON unescaped, so callers must pass text without quotes or
  // backslashes.
  auto details = [](const std::string& password) {
    return R"({"fields":[{"designation":"password","name":"password","type":"P","value":")" + password + "\"}]}";
  };
  // JSON spread over several lines, with an empty line at the end, is accepted as it stands. Its
  // only field has no name and is found by designation.
  WriteFile(files.path() + "/pretty.json", "{\n  \"fields\": [\n    {\"designation\": \"password\", \"value\": "
                                           "\"pretty\"}\n  ]\n}\n\n");
  // Keeps the line break that encode prints, so this also covers encoded details that end in one.
  WriteFile(files.path() + "/encoded", qz({"encode"}, details("encoded") + "\n").out);
  WriteFile(files.path() + "/redirected.json", details("redirected"));
  // Standard input a regular file, as `qz ... < file` gives it.
  auto fromFile = [&](std::vector<std::string> args, const std::string& path) {
    args.push_back("--session=" + token);
    // After -c and the script come $0 ("sh"), $1 (the input file), the qz binary and its
    // arguments. The script saves the path and shifts it away, so "$@" is the qz command with each
    // argument intact. exec replaces the shell, so the exit status is that of qz.
    args.insert(args.begin(), {"-c", "in=$1; shift; exec \"$@\" < \"$in\"", "sh", path, QzBinary()});
    RunOptions options;
    // The same home and temporary folders as those of qz, so that this process works with the same
    // signed-in session.
    options.env = EnvWith({"HOME=" + qz.Home(), "TMPDIR=" + qz.Tmp()}, kProxyVariables);
    // The qualified name is needed: inside a test, plain Run would find the private member
    // function of ::testing::Test.
    return ::qz::testing::Run("/bin/sh", args, options);
  };
  // The commands run while this array is being filled, in the order written, so all four items
  // exist before the first check.
  const struct {
    std::string title;
    RunResult made;
    std::string password;
  } cases[] = {
      {"Pretty", Qz({"create", "item", "login", "--details-file=" + files.path() + "/pretty.json", "--title=Pretty"}),
       "pretty\n"},
      {"Encoded", Qz({"create", "item", "login", "--details-file=" + files.path() + "/encoded", "--title=Encoded"}),
       "encoded\n"},
      // A token is not looked for in the piped details, which reach the
      // item whole.
      {"Piped", Qz({"create", "item", "login", "--details-file=-", "--title=Piped"}, details("piped")), "piped\n"},
      {"Redirected",
       fromFile({"create", "item", "login", "--details-file=-", "--title=Redirected"}, files.path() + "/redirected.json"),
       "redirected\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.made.status, 0) << c.title << ": " << c.made.err;
    EXPECT_EQ(c.made.err, "") << c.title;
    // Reads the password back from the stored item, which shows that the details arrived whole,
    // not just that the command succeeded.
    EXPECT_EQ(Qz({"get", "item", c.title, "--field=password"}).out, c.password) << c.title;
  }

  // Neither JSON nor base64url: the brace at index 0 is already outside the alphabet, which is the
  // position the error below gives.
  WriteFile(files.path() + "/garbled", "{not json");
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"--details-file=" + files.path() + "/nosuch"}, "open " + files.path() + "/nosuch: No such file or directory"},
      {{"--details-file=" + files.path()}, "read " + files.path() + ": Is a directory"},
      {{"--details-file=" + files.path() + "/garbled"}, "illegal base64 data at input byte 0"},
      {{"--details-file="}, "Flag --details-file needs the path of a file, or - for standard input"},
      {{"{}", "--details-file=" + files.path() + "/pretty.json"},
       "Item details given twice: as an argument and with --details-file"},
  };
  // The type is given each time, so the error is about the details and not about a missing
  // argument.
  for (const auto& c : refused) {
    std::vector<std::string> args{"create", "item", "login"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Qz(args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "") << c.error;
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
  // Exactly the four items created above; the refused commands added none.
  EXPECT_EQ(QzJSON({"list", "items"}).size(), 4u);
}

}  // namespace
}  // namespace qz::testing
