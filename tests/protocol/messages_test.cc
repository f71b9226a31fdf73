// Every message that travels between qz and qzd, read and written through
// its one member description: reading the exact text and writing the record
// back must give the same bytes (member order, omission rules, null versus
// empty lists). The texts are made of the known-answer vectors' values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/account_info.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/errors.h"
#include "qz/protocol/join.h"
#include "qz/protocol/key_set.h"
#include "qz/protocol/update_response.h"
#include "support/vectors.h"

namespace qz::protocol {
namespace {

using qz::testing::VectorList;

// One message to check. The record type appears only inside readAndWrite, which lets messages of
// different types share one vector.
struct Case {
  std::string name;
  std::string json;  // the exact compact text
  std::function<Result<std::string>(std::string_view)> readAndWrite;
};

// Reads text as a T and writes that record again. A decode error is passed to the caller, so the
// test can report why reading failed instead of showing a mere difference in text.
template <class T>
Result<std::string> readAndWrite(std::string_view text) {
  QZ_ASSIGN_OR_RETURN(T record, json::Decode<T>(text));
  return json::Encode(record);
}

// T cannot be deduced from the arguments and must be named at the call; it picks the readAndWrite
// instance stored in the case.
template <class T>
Case message(std::string name, std::string json) {
  return Case{std::move(name), std::move(json), &readAndWrite<T>};
}

// Takes the plain string out of the vector and quotes it with the project's own json::Quote, so
// escapes in the expected text follow the same rules as json::Encode's string handling is tested
// against. A vector value that is not a string makes get throw.
std::string quoted(const nlohmann::json& v) { return json::Quote(v.get<std::string>()); }

// Builds the expected texts from shared fragments, the small records first, because the larger
// ones embed them. Changing a fragment therefore changes each case that contains it. Some
// fragments are deliberately left without their closing brace, so that a case can end the object
// or add optional members; check the end of a fragment before reusing it.
std::vector<Case> cases() {
  const nlohmann::json hashes = VectorList("signin_hashes.json", "vectors")[0];
  const nlohmann::json exchange = VectorList("srp_engine.json", "exchanges")[0];
  const nlohmann::json userAuth = VectorList("account_keys.json", "srp_x")[0]["user_auth"];
  const nlohmann::json sealed = VectorList("symmetric_keys.json", "encrypt_with_fixed_iv")[0];
  const nlohmann::json oaep = VectorList("rsa_oaep.json", "ciphertexts")[0];
  const std::string publicKey = qz::testing::LoadVectors("rsa_oaep.json")["public_key_json"];

  const std::string sid = quoted(hashes["sessionID"]);
  // The iteration count is a JSON number, so dump() inserts it bare; the other three values are
  // strings and go through quoted.
  const std::string auth = R"({"method":)" + quoted(userAuth["method"]) + R"(,"alg":)" + quoted(userAuth["alg"]) +
                           R"(,"iterations":)" + userAuth["iterations"].dump() + R"(,"salt":)" +
                           quoted(userAuth["salt"]) + "}";
  // Has no userAgent. The case that needs one cuts off the last brace and appends the member,
  // which also fixes its place at the end.
  const std::string device =
      R"({"uuid":"gezdgnbvgy3tqojqmfrggzdfmy","clientName":"Vantrel CLI","clientVersion":"030001",)"
      R"("name":"box","model":"amd64","osName":"Linux","osVersion":"0.0.0"})";
  const std::string client = R"("client":"Vantrel CLI/030001")";
  // The vector holds this message as finished JSON text, so it is pasted in as it stands; quoting
  // it would turn the object into a string.
  const std::string gcmMessage = sealed["expected_message_json"];
  const std::string oaepMessage = oaep["expected_message_json"];
  // A preauth with stat OK carries no code, message or messageDetail. The second device shows the
  // opposite rule: an empty name, number and capabilities list are still written.
  const std::string duoOffer =
      R"({"enabled":true,"host":"duo.example","sigRequest":"TX|a|b","preauth":{"stat":"OK","response":)"
      R"({"result":"auth","statusMessage":"Account is active","enrollPortalURL":"","devices":)"
      R"([{"device":"D1","type":"phone","name":"Phone","number":"XXX-1234","capabilities":["push","phone"]},)"
      R"({"device":"D2","type":"token","name":"","number":"","capabilities":[]}]}}})";
  // substr drops the closing brace of the sealed message so that alg, p2c and p2s land inside the
  // same object: {"kid":...,"data":"..."} becomes {"kid":...,"data":"...","alg":...}. The same
  // message appears whole as encPriKey. The spubKey object has to come back unchanged, including
  // the fraction 2.5.
  const std::string keySet =
      R"({"uuid":"a","encryptedBy":"mp","sn":1,"encSymKey":)" + gcmMessage.substr(0, gcmMessage.size() - 1) +
      R"(,"alg":"PBES2g-HS256","p2c":650000,"p2s":"c2FsdA"},"encPriKey":)" + gcmMessage + R"(,"pubKey":)" +
      publicKey + R"(,"encSPriKey":null,"spubKey":{"kty":"EC","x":[1,2.5]}})";
  // Left open on purpose: the last brace closes vaultAccess, not the request. A user's join adds
  // "}", an owner's join adds the groups list first.
  const std::string joinStart = R"({"token":"dG9rZW4","user":{"uuid":"u","firstName":"Robin","lastName":"Lee",)"
                                R"("keyFormat":"A3","keyId":"ABC123","userAuth":)" + auth +
                                R"(,"verifier":"ab12"},"keyset":)" + keySet + R"(,"vault":{"uuid":"v","encAttrs":)" +
                                gcmMessage + R"(},"vaultAccess":{"encVaultKey":)" + oaepMessage + "}";
  // The counterpart of keySet sealed with RSA: its encryptedBy is "a", the uuid of keySet, and the
  // password members follow the envelope as empty text and zero. An omission rule for them would
  // break this text.
  const std::string groupKeySet = R"({"uuid":"b","encryptedBy":"a","sn":2,"encSymKey":)" +
                                  oaepMessage.substr(0, oaepMessage.size() - 1) +
                                  R"(,"alg":"","p2c":0,"p2s":""},"encPriKey":)" + gcmMessage + R"(,"pubKey":)" +
                                  publicKey + R"(,"encSPriKey":null,"spubKey":null})";

  // What a key set with nothing filled in looks like on the wire. Both envelopes lack iv, key_ops
  // is null and not [], and the two uninterpreted members are null. Groups need it because
  // recoverableKeyset is written even when nothing was set.
  const std::string emptyKeySet =
      R"({"uuid":"","encryptedBy":"","sn":0,"encSymKey":{"kid":"","enc":"","cty":"","data":"","alg":"",)"
      R"("p2c":0,"p2s":""},"encPriKey":{"kid":"","enc":"","cty":"","data":""},"pubKey":{"alg":"","ext":false,)"
      R"("e":"","n":"","key_ops":null,"kty":"","kid":""},"encSPriKey":null,"spubKey":null})";
  // One time on a whole second and one with a fraction: the writer must add no fraction to the
  // first and no trailing zeros to the second, so .5 stays .5.
  const std::string times = R"("createdAt":"2023-11-14T22:13:20Z","updatedAt":"2023-11-14T22:13:20.5Z")";
  // Without accessVersion, which is left out when unset. The acl is 2147483647, or 2 to the power
  // 31 less 1, the largest value a signed 32-bit integer holds.
  const std::string access = R"({"vaultUuid":"v","accessorType":"user","accessorUuid":"u","acl":2147483647,)"
                             R"("leaseTimeout":0,"vaultKeySN":1,"encryptedBy":"k","encVaultKey":)" +
                             oaepMessage + "}";
  // The same kind of entry with accessVersion present, which fixes its place between accessorUuid
  // and acl.
  const std::string groupAccess = R"({"vaultUuid":"v","accessorType":"group","accessorUuid":"g","accessVersion":1,)"
                                  R"("acl":32,"leaseTimeout":0,"vaultKeySN":1,"encryptedBy":"k","encVaultKey":)" +
                                  oaepMessage + "}";
  // Object and auxiliary members are absent, and must not come back as empty strings. The next
  // fragment has all four and fixes their order.
  const std::string event = R"({"eid":7,"time":"2023-11-14T22:13:20Z","actorUuid":"u","action":"signin"})";
  const std::string fullEvent = R"({"eid":8,"time":"2023-11-14T22:13:20Z","actorUuid":"u","action":"create",)"
                                R"("objectType":"group","objectUuid":"g","auxInfo":"Developers","auxUUID":"x"})";
  // Both time stamps stand between memberUuid and version, and the member's copy of the key set is
  // nested whole at the end.
  const std::string membership = R"({"groupUuid":"g","memberUuid":"u",)" + times +
                                 R"(,"version":0,"state":"A","role":"A","keyset":)" + groupKeySet + "}";
  // Shows which members a bare group keeps: desc is written although empty, while avatar,
  // memberships, pubKey and vaultAccess vanish.
  const std::string group = R"({"uuid":"g","type":"U","name":"Developers","desc":"",)" + times +
                            R"(,"attrVersion":1,"state":"A","permissions":0,"recoverableKeyset":)" + emptyKeySet +
                            "}";
  // Adds the optional members to pin their places: avatar goes before permissions, and the lists
  // and public key go between permissions and recoverableKeyset.
  const std::string fullGroup = R"({"uuid":"g","type":"U","name":"Developers","desc":"they build",)" + times +
                                R"(,"attrVersion":1,"state":"A","avatar":"g.png","permissions":9,"memberships":[)" +
                                membership + R"(],"pubKey":)" + publicKey + R"(,"vaultAccess":[)" + groupAccess +
                                R"(],"recoverableKeyset":)" + groupKeySet + "}";
  // Stops right after "pubKey": so that the two users below can supply the value. The year 1 in
  // lastAuthAt is how an unset time is written; it is neither null nor left out. The empty avatar
  // is written too, unlike in a group.
  const std::string user = R"({"uuid":"u",)" + times +
                           R"(,"lastAuthAt":"0001-01-01T00:00:00Z","email":"robin@example.com","firstName":"Robin",)"
                           R"("lastName":"Lee","attrVersion":1,"keysetVersion":1,"state":"A","type":"R","avatar":"",)"
                           R"("language":"en","accountKeyFormat":"A3","accountKeyUuid":"ABCDEF","pubKey":)";
  // A user without a public key still writes the object with empty members, whereas a group leaves
  // pubKey out altogether. Do not unify the two rules, since each text must match exactly.
  const std::string bareUser = user + R"({"alg":"","ext":false,"e":"","n":"","key_ops":null,"kty":"","kid":""}})";
  const std::string fullUser = user + publicKey + R"(,"vaultAccess":[)" + access + R"(],"memberships":[)" +
                               membership + "]}";
  // Missing values take two forms here: encAttrs and groupUUIDs are written as null, while
  // userUUIDs, accessorCount and the access members are left out. The clientAccess value
  // 4294967295 is 2 to the power 32 less 1, which a signed 32-bit field could not hold.
  const std::string vault = R"({"uuid":"v","type":"P",)" + times +
                            R"(,"attrVersion":1,"contentVersion":3,"encAttrs":null,"activeItemCount":0,)"
                            R"("clientAccess":4294967295,"groupUUIDs":null})";
  // archivedKeys must keep its elements as they came, even a null in the list. access is a list of
  // entries, but combinedAccess is a single entry of the same shape.
  const std::string fullVault = R"({"uuid":"v","type":"U",)" + times + R"(,"attrVersion":2,"contentVersion":3,)"
                                R"("encAttrs":)" + gcmMessage + R"(,"archivedKeys":[{"k":[1,"x"]},null],)"
                                R"("activeItemCount":4,"clientAccess":1,"userUUIDs":["u"],"groupUUIDs":["g"],)"
                                R"("accessorCount":2,"access":[)" + access + R"(],"combinedAccess":)" + access +
                                R"(,"activities":[)" + event + "]}";
  // Left open so that the bare account can add just "}" and the full one can append groups, users,
  // me and vaults in that order.
  const std::string account = R"({"uuid":"a","type":"B","state":"A","createdAt":"2023-11-14T22:13:20Z",)"
                              R"("name":"Team","attrVersion":1,"userVersion":2,"language":"en","avatar":"",)"
                              R"("baseAvatarURL":"https://a/","baseAttachmentURL":"https://b/")";
  // Split around the vaults value, so the same head and tail serve both a filled list and null.
  // The tail holds a permissions value of -1, which requires a signed field, and 1073741824, which
  // is 2 to the power 30.
  const std::string overview = R"({"notifier":"n","accountVersion":1,"billingVersion":2,"templateVersion":3,)"
                               R"("userVersion":4,"keysetVersion":5,"vaults":)";
  const std::string overviewEnd = R"(,"userOverview":{"permissions":-1},"billingOverview":{"status":"A",)"
                                  R"("storageCapacity":1073741824,"storageUsed":0}})";

  // Where a record has optional members, there is usually a case without them and one with them,
  // so that both the omission and the position are checked. A new member needs its place in these
  // texts as well as in the member description.
  return {
      message<SRPRequest>("SRP exchange request",
                          R"({"sessionID":)" + sid + R"(,"userA":)" + quoted(exchange["expected_A_hex"]) + "}"),
      message<SRPResponse>("SRP exchange reply",
                           R"({"sessionID":)" + sid + R"(,"userB":)" + quoted(exchange["expected_B_hex"]) + "}"),
      message<GetAuthResponse>("lookup reply", R"({"status":"ok","sessionID":)" + sid +
                                                   R"(,"accountKeyFormat":"A3","accountKeyUuid":)" +
                                                   quoted(hashes["accountKeyUuid"]) + R"(,"userAuth":)" + auth + "}"),
      message<GetAuthResponse>("lookup redirection to a new e-mail address",
                               R"({"status":"ok","newEmail":"wendy@example.com"})"),
      message<GetAuthResponse>(
          "lookup redirection to a new host and domain",
          R"({"status":"device-deleted","sessionID":)" + sid + R"(,"newDomain":"team","newHost":"b.example:8443"})"),
      message<Device>("device record", device),
      message<Device>("device record with a user agent",
                      device.substr(0, device.size() - 1) + R"j(,"userAgent":"Vantrel CLI/030001 (linux)"})j"),
      message<VerifyRequest>("verification request", R"({"sessionID":)" + sid + R"(,"clientVerifyHash":)" +
                                                         quoted(hashes["expected_client_verify_hash"]) + "," +
                                                         client + R"(,"device":)" + device + "}"),
      message<VerifyAuthResponse>("verification reply without a second factor",
                                  R"({"notifier":"n","accountUuid":"ACCOUNT","userUuid":"USER","serverVerifyHash":)" +
                                      quoted(hashes["expected_server_verify_hash"]) + "}"),
      message<VerifyAuthResponse>(
          "verification reply offering every second factor",
          R"({"notifier":"n","accountUuid":"ACCOUNT","userUuid":"USER","mfa":{"dsecret":{"enabled":false},)"
          R"("totp":{"enabled":true,"digits":8},"duo":)" +
              duoOffer + R"(},"serverVerifyHash":)" + quoted(hashes["expected_server_verify_hash"]) + "}"),
      message<DuoPreauth>("Duo preauth with its optional members",
                          R"({"stat":"FAIL","code":40002,"message":"m","messageDetail":"d","response":)"
                          R"({"result":"enroll","statusMessage":"Enroll first","enrollPortalURL":"https://e",)"
                          R"("devices":[]}})"),
      message<VerifyMFARequest>("one-time password",
                                R"({"totp":{"code":"123456"},"sessionID":)" + sid + "," + client +
                                    R"(,"device":)" + device + "}"),
      message<VerifyMFARequest>("one-time-password request without a code",
                                R"({"sessionID":)" + sid + "," + client + R"(,"device":)" + device + "}"),
      message<MFAVerifyResponse>("one-time-password reply", R"({"dsecret":"c2VjcmV0"})"),
      message<DuoNativeRequest>("Duo request", R"({"deviceID":"D1","method":"push"})"),
      message<DuoNativeResponse>("Duo reply", R"({"txid":"7d1c"})"),
      message<VerifyDuoNativeRequest>("Duo poll", R"({"sessionID":)" + sid + R"(,"txid":"7d1c",)" + client +
                                                      R"(,"device":)" + device + "}"),
      message<VerifyDuoNativeResponse>("Duo poll reply", R"({"status":"allow","message":"Success. Logging you in..."})"),
      message<EncryptedKeySets>("key sets", R"({"version":3,"keysets":[)" + keySet + "," + groupKeySet + "]}"),
      message<EncryptedKeySets>("no key sets", R"({"version":0,"keysets":[]})"),
      message<EncryptedKeySets>("absent key sets", R"({"version":0,"keysets":null})"),
      message<VaultAccess>("vault access entry without an access version", access),
      message<VaultAccess>("vault access entry with its access version", groupAccess),
      message<VaultAccessRequest>("vault access grant", R"({"vaultaccess":[)" + access + "]}"),
      Case{"membership grant", "[" + membership + "]",
           [](std::string_view text) -> Result<std::string> {
             // The message is a bare list and not a record, so it is read in two steps: the text
             // is parsed first, then ReadValue fills the vector. Either step can fail, and both
             // hand their error to the caller.
             QZ_ASSIGN_OR_RETURN(auto list, json::Parse(text));
             std::vector<GroupMembership> memberships;
             QZ_RETURN_IF_ERROR(json::ReadValue(list, memberships, "memberships"));
             return json::Encode(memberships);
           }},
      message<AuditEvent>("audit event without object or auxiliary information", event),
      message<AuditEvent>("audit event with every member", fullEvent),
      message<GroupMembership>("group membership", membership),
      message<Group>("group without public key, members or access", group),
      message<Group>("group with every member", fullGroup),
      message<User>("user without its attributes", bareUser),
      message<User>("user with its public key, access and memberships", fullUser),
      message<PartialUser>("user list entry",
                           R"({"uuid":"u","firstName":"Robin","lastName":"Lee","email":"r@example.com","avatar":""})"),
      message<Vault>("vault without user or group UUIDs", vault),
      message<Vault>("vault with every member", fullVault),
      message<AccountInfo>("account record without attributes", account + "}"),
      message<AccountInfo>("account record with every attribute", account + R"(,"groups":[)" + group +
                                                                        R"(],"users":[)" + bareUser + R"(],"me":)" +
                                                                        fullUser + R"(,"vaults":[)" + vault + "]}"),
      message<AccountOverview>("account overview", overview + R"([{"uuid":"v","attrVersion":1,"contentVersion":2,)"
                                                              R"("accessVersion":3}])" + overviewEnd),
      message<AccountOverview>("account overview without vaults", overview + "null" + overviewEnd),
      message<JoinInvitationRequest>("invitation look-up", R"({"token":"dG9rZW4"})"),
      message<JoinInvitation>("invitation", R"({"kind":"user","email":"r@example.com","name":"Robin Lee",)"
                                            R"("accountUuid":"a","iterations":650000})"),
      message<JoinRequest>("join of a user", joinStart + "}"),
      message<JoinRequest>("join of an account's owner",
                           joinStart + R"(,"groups":[{"uuid":"r","type":"R","pubKey":)" + publicKey +
                               R"(,"keyset":)" + groupKeySet + R"(,"recoverableKeyset":null},{"uuid":"o","type":"O",)"
                               R"("pubKey":)" + publicKey + R"(,"keyset":)" + groupKeySet +
                               R"(,"recoverableKeyset":)" + groupKeySet + "}]}"),
      message<JoinReply>("join reply", R"({"accountUuid":"a","userUuid":"u","email":"r@example.com"})"),
      message<PasswordChange>("master-password change",
                              R"({"userAuth":)" + auth + R"(,"verifier":"ab12","keyset":)" + keySet + "}"),
      message<ErrorReply>("error reply", R"({"errorCode":102,"errorMessage":"Not authenticated."})"),
      message<UpdateResponse>("update check reply",
                              R"({"available":"1","version":"0.4","relnotes":"notes","sources":)"
                              R"([{"name":"qzd","url":"https://example.com/qz-0.4.zip"}]})"),
      message<UpdateResponse>("update check reply with no sources",
                              R"({"available":"0","version":"0.3","relnotes":"","sources":[]})"),
      message<UpdateResponse>("update check reply without a list",
                              R"({"available":"0","version":"0.3","relnotes":"","sources":null})"),
  };
}

TEST(Messages, ReadAndWrittenBackByteForByte) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Result<std::string> written = c.readAndWrite(c.json);
    // A text that cannot be read ends the whole test here, as there is no value to compare; a mere
    // difference below is reported and the loop goes on.
    ASSERT_TRUE(written) << written.error().Text() << "\n" << c.json;
    EXPECT_EQ(*written, c.json);
  }
}

TEST(Messages, MembersARecordDoesNotKnowAreNotWrittenBack) {
  // "colour" has no field, so it is dropped on writing. The null pubKey and null memberships read
  // as absent and are therefore left out, not written back as null.
  auto group = json::Decode<Group>(R"({"uuid":"g","colour":"red","pubKey":null,"memberships":null})");
  ASSERT_TRUE(group) << group.error().Text();
  std::string written = json::Encode(*group);
  // Compares just the part before the long empty key set. The cut falls on the comma, so the
  // expected text ends at "permissions":0 with no brace. If the marker were not found, substr
  // would return the whole text and the comparison would fail.
  EXPECT_EQ(written.substr(0, written.find(R"(,"recoverableKeyset")")),
            R"({"uuid":"g","type":"","name":"","desc":"","createdAt":"0001-01-01T00:00:00Z",)"
            R"("updatedAt":"0001-01-01T00:00:00Z","attrVersion":0,"state":"","permissions":0)");
}

TEST(Messages, AttributeNames) {
  // Hides the outer Case within this test; here it pairs an expected name with what Name returned.
  struct Case {
    std::string_view name;
    std::string_view got;
  };
  // Spelling differs between names and is part of the contract: user_flags has an underscore,
  // vault-access a hyphen. The cast numbers 9, 5 and 7 have no name, and Name must answer with
  // empty text.
  const Case cases[] = {
      {"me", Name(AccountAttr::kMe)},
      {"users", Name(AccountAttr::kUsers)},
      {"groups", Name(AccountAttr::kGroups)},
      {"vaults", Name(AccountAttr::kVaults)},
      {"tier", Name(AccountAttr::kTier)},
      {"user_flags", Name(AccountAttr::kUserFlags)},
      {"invite", Name(AccountAttr::kInvite)},
      {"billing", Name(AccountAttr::kBilling)},
      {"settings", Name(AccountAttr::kSettings)},
      {"", Name(static_cast<AccountAttr>(9))},
      {"pubkey", Name(UserAttr::kPubKey)},
      {"groups", Name(UserAttr::kGroups)},
      {"vault-access", Name(UserAttr::kVaultAccess)},
      {"devices", Name(UserAttr::kDevices)},
      {"activities", Name(UserAttr::kActivities)},
      {"", Name(static_cast<UserAttr>(5))},
      {"pubkey", Name(GroupAttrs::kPubKey)},
      {"memberships", Name(GroupAttrs::kMemberships)},
      {"vault-access", Name(GroupAttrs::kVaultAccess)},
      {"", Name(static_cast<GroupAttrs>(7))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.name);
  EXPECT_EQ(AccountAttrNamed("user_flags"), AccountAttr::kUserFlags);
  EXPECT_EQ(UserAttrNamed("vault-access"), UserAttr::kVaultAccess);
  EXPECT_EQ(GroupAttrsNamed("memberships"), GroupAttrs::kMemberships);
  // Looking a name up is exact: another case, an underscore for the hyphen or two names joined by
  // a comma find nothing. Empty text finds nothing either, so what Name returns for an unnamed
  // value does not lead back to an attribute.
  for (std::string_view unknown : {"", "Me", "PubKey", "vault_access", "pubkey,groups"}) {
    EXPECT_FALSE(AccountAttrNamed(unknown)) << unknown;
    EXPECT_FALSE(UserAttrNamed(unknown)) << unknown;
    EXPECT_FALSE(GroupAttrsNamed(unknown)) << unknown;
  }
}

}  // namespace
}  // namespace qz::protocol
