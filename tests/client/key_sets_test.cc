/*
 * Checks how a tree of encrypted key sets is opened from a MUK, and how GetKeySets fetches such a
 * list and opens it. The helpers make key sets by name and encrypt them either with a symmetric
 * key built on the MUK or with another set's key pair. Open runs the decryption on a list, and
 * Names turns the result back into names, so the tests can compare the order of opening. The named
 * sets sit in one static map, so a name stands for the same keys throughout the process.
 */
#include "qz/client/key_sets.h"

#include <map>

#include <gtest/gtest.h>

#include "client/fake_transport.h"
#include "qz/json/writer.h"
#include "qz/protocol/key_set.h"

namespace qz::client {
namespace {

using crypto::KeySet;
using protocol::EncryptedKeySet;
using protocol::EncryptedKeySets;

const Bytes kMUK(32, 'm');

// RSA key generation is slow: the sets are made once, by name.
const KeySet& Set(const std::string& name) {
  // A std::map does not move its elements when it grows, so a reference returned here stays valid
  // while later calls add names. Child relies on this when it uses two sets in one expression.
  static std::map<std::string, KeySet> sets;
  auto it = sets.find(name);
  if (it == sets.end()) it = sets.emplace(name, *crypto::NewRandomKeySet()).first;
  return it->second;
}

// The key id "mp" marks a set as opened by the MUK itself, which makes it a root of the tree. The
// algorithm label is replaced after the encryption, so only the label changes and not the
// ciphertext.
EncryptedKeySet Primary(const std::string& name, const Bytes& muk = kMUK) {
  auto set = protocol::EncryptKeySetWithSymmetricKey(Set(name), crypto::NewSymmetricKey("mp", muk));
  EXPECT_TRUE(set.has_value());
  set->EncSymKey.Alg = "PBES2g-HS256";
  return *set;
}

// The parent's keys come from Set, so the parent need not be in the list that a test opens. That
// is how a test gets a set that nothing in its list can open.
EncryptedKeySet Child(const std::string& name, const std::string& parent) {
  auto set = protocol::EncryptKeySetWithKeyPair(Set(name), Set(parent).KeyPair);
  EXPECT_TRUE(set.has_value());
  return *set;
}

// The tree used below: P (by "mp") opens A and G; A opens B; B opens C.
std::map<std::string, EncryptedKeySet> Tree() {
  return {{"P", Primary("P")}, {"A", Child("A", "P")}, {"G", Child("G", "P")},
          {"B", Child("B", "A")}, {"C", Child("C", "B")}};
}

// Only the MUK and the URL can vary. Two sessions made here share the same id and session key, so
// a difference in outcome between them comes from the MUK.
QzSession SessionWithMUK(const Bytes& muk = kMUK, std::string url = "https://team.example.com") {
  return QzSession(std::move(url), "SESSIONUUID", Bytes(32, '\x33'), muk, json::Time(1700000000, 0), 1);
}

// Key sets carry a KID and no test name, so a reverse table is built first; this also generates
// the keys of names not used so far. An unknown KID is returned as it is and shows up in the
// failed comparison.
std::vector<std::string> Names(const crypto::KeySets& sets) {
  std::map<std::string, std::string> byKID;
  for (const char* name : {"P", "A", "G", "B", "C", "X", "Y"}) byKID[Set(name).KID] = name;
  std::vector<std::string> names;
  for (const auto& set : sets) names.push_back(byKID.count(set.KID) ? byKID[set.KID] : set.KID);
  return names;
}

Result<DecryptedKeySets> Open(std::vector<EncryptedKeySet> list, const Bytes& muk = kMUK) {
  EncryptedKeySets encrypted;
  encrypted.KeySets = std::move(list);
  return DecryptEncryptedKeySets(muk, encrypted);
}

TEST(DecryptEncryptedKeySets, OpensChainsInAnyOrder) {
  auto tree = Tree();
  struct Case {
    std::vector<std::string> listed;
    std::vector<std::string> opened;
  };
  // Parents come out before their children, and sets of the same depth keep the order of the list.
  // For {B, G, C, A, P} the result starts with P, then has G before A because G is listed earlier,
  // then B, which needs A, and last C, which needs B.
  const Case cases[] = {
      {{"P", "A", "G", "B", "C"}, {"P", "A", "G", "B", "C"}},
      {{"C", "B", "A", "G", "P"}, {"P", "A", "G", "B", "C"}},  // one level per pass
      {{"B", "G", "C", "A", "P"}, {"P", "G", "A", "B", "C"}},
      {{"A", "B", "C", "P"}, {"P", "A", "B", "C"}},
      {{"P"}, {"P"}},
  };
  for (const auto& c : cases) {
    std::vector<EncryptedKeySet> list;
    for (const auto& name : c.listed) list.push_back(tree.at(name));
    auto opened = Open(list);
    ASSERT_TRUE(opened.has_value()) << opened.error().Text();
    EXPECT_EQ(Names(opened->KeySets), c.opened) << ::testing::PrintToString(c.listed);
    ASSERT_TRUE(opened->Primary.has_value());
    EXPECT_EQ(opened->Primary->KID, Set("P").KID);
  }
  // Each opened set is the one that was encrypted.
  auto opened = Open({tree.at("C"), tree.at("B"), tree.at("A"), tree.at("P")});
  ASSERT_TRUE(opened.has_value());
  for (const char* name : {"P", "A", "B", "C"}) {
    const KeySet* set = opened->KeySets.KeySetWithKID(Set(name).KID);
    ASSERT_NE(set, nullptr) << name;
    // The KID alone could match while the content is wrong, so both the symmetric key and the key
    // pair are compared.
    EXPECT_EQ(set->SymKey, Set(name).SymKey);
    EXPECT_EQ(set->KeyPair, Set(name).KeyPair);
  }
}

TEST(DecryptEncryptedKeySets, LeavesOutWhatCannotBeOpened) {
  auto tree = Tree();
  EncryptedKeySet orphan = Child("X", "Y");  // Y is never listed
  EncryptedKeySet damaged = tree.at("A");
  // Four base64 characters hold just three bytes, so A's private key cannot be recovered, while
  // its UUID and its link to P stay intact. The call as a whole must still succeed.
  damaged.EncPriKey.data = "AAAA";
  auto opened = Open({tree.at("B"), orphan, damaged, tree.at("G"), tree.at("P")});
  ASSERT_TRUE(opened.has_value()) << opened.error().Text();
  // A does not open, so neither does B, which it encrypted.
  EXPECT_EQ(Names(opened->KeySets), (std::vector<std::string>{"P", "G"}));
}

TEST(DecryptEncryptedKeySets, OpensEachSetOnce) {
  auto tree = Tree();
  auto opened = Open({tree.at("A"), tree.at("P"), tree.at("A"), tree.at("P"), tree.at("A")});
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(Names(opened->KeySets), (std::vector<std::string>{"P", "A"}));
}

TEST(DecryptEncryptedKeySets, FirstSetByMPIsThePrimaryAndTheOnlyOne) {
  auto tree = Tree();
  EncryptedKeySet second = Primary("X");
  // X is listed before P, so X becomes the primary set. G comes first in the list but was
  // encrypted by P, so it is left out too.
  auto opened = Open({tree.at("G"), second, tree.at("P"), Child("Y", "X")});
  ASSERT_TRUE(opened.has_value()) << opened.error().Text();
  ASSERT_TRUE(opened->Primary.has_value());
  EXPECT_EQ(opened->Primary->KID, Set("X").KID);
  // P is never opened, so G is not either; X's child is.
  EXPECT_EQ(Names(opened->KeySets), (std::vector<std::string>{"X", "Y"}));
}

// A primary set that does not open fails the whole call, unlike a child set, which is merely left
// out of the result.
TEST(DecryptEncryptedKeySets, WrongMUKIsAnError) {
  auto tree = Tree();
  auto opened = Open({tree.at("P"), tree.at("A")}, Bytes(32, 'w'));
  EXPECT_FALSE(opened.has_value());
}

// Without a set encrypted by "mp" there is nowhere to start. The result is then a success with no
// primary set and no key sets, so callers must check Primary before they use it. An empty list
// gives an empty success as well.
TEST(DecryptEncryptedKeySets, NoPrimaryOpensNothing) {
  auto tree = Tree();
  auto opened = Open({tree.at("A"), tree.at("B")});
  ASSERT_TRUE(opened.has_value());
  EXPECT_FALSE(opened->Primary.has_value());
  EXPECT_TRUE(opened->KeySets.empty());

  auto none = DecryptEncryptedKeySets(kMUK, EncryptedKeySets{});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->KeySets.empty());
}

TEST(DecryptEncryptedKeySets, SetsWhoseKeyIDDiffersFromTheirUUIDEndThePasses) {
  auto tree = Tree();
  // Listed as "A" but holding G's keys; another copy claims B's identity.
  EncryptedKeySet impostor = tree.at("G");
  // The encrypted keys are still G's; only the UUID in the listing changes. C needs G, so with G
  // kept out of the result it is left out too, and P remains.
  impostor.UUID = "not-G";
  EncryptedKeySet child = Child("C", "G");
  auto opened = Open({impostor, child, tree.at("P")});
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(Names(opened->KeySets), (std::vector<std::string>{"P"}));
}

TEST(GetKeySets, FetchesAndOpensWithTheSessionsMUK) {
  fakes::FakeServices services;
  auto tree = Tree();
  QzSession session = SessionWithMUK();
  API api(services.Get(), session);
  EncryptedKeySets reply;
  reply.Version = 2;
  reply.KeySets = {tree.at("A"), tree.at("P")};
  // The reply is queued before the call and sealed for the session that will read it.
  services.transport.Reply(200, fakes::Sealed(session, json::Encode(reply)));

  auto opened = GetKeySets(api);
  ASSERT_TRUE(opened.has_value()) << opened.error().Text();
  EXPECT_EQ(Names(opened->KeySets), (std::vector<std::string>{"P", "A"}));
  EXPECT_EQ(services.transport.Lines(), std::vector<std::string>{"GET /api/v1/account/keysets"});

  services.transport.Reply(401, "");
  auto denied = GetKeySets(api);
  ASSERT_FALSE(denied.has_value());
  EXPECT_EQ(denied.error().Code(), 401);

  // Another session's MUK does not open the primary set.
  services.transport.Reply(200, fakes::Sealed(session, json::Encode(reply)));
  // The session key is the same as before, so the sealed reply still suits this session, and the
  // primary set is what fails to open.
  API other(services.Get(), SessionWithMUK(Bytes(32, 'w')));
  EXPECT_FALSE(GetKeySets(other).has_value());
}

}  // namespace
}  // namespace qz::client
