/*
 * Checks how a session is turned into its file and back, and how it numbers its requests. A
 * QzSession becomes a SessionFile, whose JSON is encrypted under a file key into an EncSessionData
 * envelope; the tests walk this path both ways. VectorSession and VectorFileKey rebuild the inputs
 * of the shared vectors, so the output can be compared text for text. The numbering tests pass the
 * time in explicitly and so do not depend on the clock.
 */
#include "qz/client/session.h"

#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include "qz/base64/base64.h"
#include "qz/client/session_store.h"
#include "qz/fs/file.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/process.h"
#include "support/vectors.h"

namespace qz::client {
namespace {

using testing::FromHex;

// A time that does not parse fails the test but does not stop it; the zero time then stands in.
json::Time ParseTime(std::string_view text) {
  auto time = json::Time::ParseRFC3339(text);
  EXPECT_TRUE(time.has_value()) << text;
  return time.value_or(json::Time());
}

// Compares the parts one by one, because two times can be the same instant and still differ in
// offset, which the text form has to keep.
void ExpectSameTime(const json::Time& got, const json::Time& want) {
  EXPECT_EQ(got.UnixSeconds(), want.UnixSeconds());
  EXPECT_EQ(got.Nanos(), want.Nanos());
  EXPECT_EQ(got.OffsetSeconds(), want.OffsetSeconds());
  EXPECT_EQ(got.IsZero(), want.IsZero());
}

// Moves a time by nanoseconds, also backwards. Integer division rounds toward zero, so one second
// is taken off when the remainder is negative, which keeps the nanoseconds within 0 to 999999999:
// a total of -1 becomes second -1 and nanosecond 999999999.
json::Time After(const json::Time& t, int64_t nanos) {
  constexpr int64_t kSecond = 1000000000;
  int64_t total = t.UnixSeconds() * kSecond + t.Nanos() + nanos;
  int64_t secs = total / kSecond - (total % kSecond < 0);
  return json::Time(secs, static_cast<int32_t>(total - secs * kSecond), t.OffsetSeconds());
}

// The session of the vector file: the session key of the 4096-bit exchange.
QzSession VectorSession() {
  auto macVectors = testing::LoadVectors("request_mac.json");
  return QzSession("https://team.example.com", "VQ4JQM5DNFBOZM2SYE4XWVSKRU",
                   FromHex(macVectors["session_key_hex"].get<std::string>()),
                   *base64::RawURLDecode("eOdQQE_4YQ-Uwujfh51Uvq_X1wsUfJYwoZoW1kUX15A"),
                   ParseTime("2024-02-29T13:45:07.0123Z"), 3141592653);
}

crypto::SymmetricKey VectorFileKey() {
  // The session file of the vectors is sealed under the first key of their "keys" list, so the
  // index matters.
  Bytes raw = FromHex(testing::VectorList("session_store.json", "keys").at(0)["key_hex"].get<std::string>());
  return crypto::NewSessionSymmetricKey(EncodedKeyHash(raw), raw);
}

TEST(SessionFile, JSONMatchesVector) {
  const nlohmann::json v = testing::VectorList("session_store.json", "session_file");
  QzSession session = VectorSession();
  EXPECT_EQ(json::Encode(session.ToSessionFile()), v["expected_session_file_json"].get<std::string>());
  // With an empty MUK the rest of the session stays as it was, so the second vector shows how the
  // empty value is written.
  session.MUK.clear();
  EXPECT_EQ(json::Encode(session.ToSessionFile()), v["with_empty_muk_json"].get<std::string>());
}

TEST(SessionFile, EncryptedFileMatchesVector) {
  const nlohmann::json v = testing::VectorList("session_store.json", "session_file");
  // With key, nonce and text fixed, A256GCM gives the same bytes each time, which is what allows
  // comparing the whole file.
  auto sealed = VectorSession().SealWithNonce(VectorFileKey(), ParseTime("2024-02-29T14:00:00Z"),
                                              FromHex(v["iv_hex"].get<std::string>()));
  ASSERT_TRUE(sealed.has_value()) << sealed.error().Text();
  EXPECT_EQ(json::Encode(*sealed), v["expected_file_content_json"].get<std::string>());
}

TEST(SessionFile, VectorFileOpensToTheSession) {
  const nlohmann::json v = testing::VectorList("session_store.json", "session_file");
  auto data = json::Decode<EncSessionData>(v["expected_file_content_json"].get<std::string>());
  ASSERT_TRUE(data.has_value()) << data.error().Text();
  ExpectSameTime(data->Accessed, ParseTime("2024-02-29T14:00:00Z"));
  // The layers come off in order: the envelope's JSON, the encryption, the inner JSON, and at last
  // the base64 fields in ToQzSession.
  auto plain = VectorFileKey().Decrypt(*data);
  ASSERT_TRUE(plain.has_value()) << plain.error().Text();
  auto file = json::Decode<SessionFile>(*plain);
  ASSERT_TRUE(file.has_value()) << file.error().Text();
  auto session = file->ToQzSession();
  ASSERT_TRUE(session.has_value()) << session.error().Text();

  QzSession want = VectorSession();
  EXPECT_EQ(session->RawURL, want.RawURL);
  EXPECT_EQ(session->UUID, want.UUID);
  EXPECT_EQ(session->RawKey, want.RawKey);
  EXPECT_EQ(session->MUK, want.MUK);
  ExpectSameTime(session->TimeCreated(), want.TimeCreated());
  EXPECT_EQ(session->InitialRequestID(), want.InitialRequestID());
}

TEST(SessionFile, RoundTripKeepsEveryField) {
  // Nanoseconds and a non-UTC offset survive the text form.
  json::Time created(1709214307, 123456789, 5 * 3600 + 1800);
  for (Bytes muk : {Bytes(32, '\x7f'), Bytes()}) {
    // The length is given for the key because it starts with a zero byte, where a plain literal
    // would end. The start number 4294967294 does not fit a signed 32-bit integer.
    QzSession session("http://box:3000", "SESSION", Bytes("\x00\x01\xff", 3), muk, created, 4294967294);
    auto file = json::Decode<SessionFile>(json::Encode(session.ToSessionFile()));
    ASSERT_TRUE(file.has_value()) << file.error().Text();
    auto back = file->ToQzSession();
    ASSERT_TRUE(back.has_value()) << back.error().Text();
    EXPECT_EQ(back->RawURL, session.RawURL);
    EXPECT_EQ(back->UUID, session.UUID);
    EXPECT_EQ(back->RawKey, session.RawKey);
    EXPECT_EQ(back->MUK, muk);
    ExpectSameTime(back->TimeCreated(), created);
    EXPECT_EQ(back->InitialRequestID(), 4294967294);
  }
}

TEST(SessionFile, BadEncodingsAreErrors) {
  struct Case {
    const char* name;
    const char* json;
  };
  const Case cases[] = {
      {"key outside the alphabet", R"({"encodedKey":"ab$d","encodedMuk":""})"},
      {"key with + of standard base64", R"({"encodedKey":"ab+d","encodedMuk":""})"},
      {"muk that does not decode", R"({"encodedKey":"abcd","encodedMuk":"a"})"},
  };
  for (const auto& c : cases) {
    auto file = json::Decode<SessionFile>(c.json);
    // The JSON itself is fine, as the fields are strings; the base64 is not looked at until
    // ToQzSession. A lone "a" carries 6 bits, too few for one byte.
    ASSERT_TRUE(file.has_value()) << c.name;
    EXPECT_FALSE(file->ToQzSession().has_value()) << c.name;
  }
  // Wrong types and times, in contrast, already fail while the JSON is decoded.
  EXPECT_FALSE(json::Decode<SessionFile>(R"({"timeCreated":"yesterday"})").has_value());
  EXPECT_FALSE(json::Decode<SessionFile>(R"({"initialRequestId":1.5})").has_value());
  EXPECT_FALSE(json::Decode<SessionFile>(R"({"uuid":7})").has_value());
}

TEST(QzSession, RequestIDsCountWholeMilliseconds) {
  json::Time t(1709214307, 500000000);
  QzSession session("https://a.example.com", "S", "key", "", t, 1000);
  struct Case {
    int64_t nanosAfter;
    const char* id;
  };
  // The ID is the start number plus the whole milliseconds since creation: 2.5 ms gives 1000 + 2 =
  // 1002, and an hour gives 1000 + 3600000 = 3601000. For -1.5 ms, truncation gives -1 and so 999,
  // where rounding down would give 998.
  const Case cases[] = {
      {0, "1000"},
      {999999, "1000"},
      {2500000, "1002"},  // T + 2.5 ms
      {2999999, "1002"},  // still the same millisecond
      {3000000, "1003"},
      {3600LL * 1000000000, "3601000"},
      {-1500000, "999"},  // a clock set back truncates toward zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session.NextRequestIDAt(After(t, c.nanosAfter)), c.id) << c.nanosAfter;
  }
}

TEST(QzSession, RestoredSessionKeepsCountingFromItsCreation) {
  json::Time now(1700000000, 250000000);
  // One hour is 3600000 ms, plus the start number 7. Counting from the restore instead would give
  // 7 and repeat numbers already used.
  QzSession session("u", "S", "k", "", json::Time(now.UnixSeconds() - 3600, now.Nanos()), 7);
  EXPECT_EQ(session.NextRequestIDAt(now), "3600007");
}

// A new session numbers its requests from a random start below 2^32 - 1,
// so that two sessions of one device do not send the same first numbers;
// its first request carries the start itself.
TEST(QzSession, NewSessionStartsNumberingAtARandomPointInRange) {
  json::Time created(1700000000, 5);
  std::set<int64_t> starts;
  for (int i = 0; i < 16; ++i) {
    QzSession session = NewQzSession("https://a.example.com", "UUID", "raw", "muk", created);
    EXPECT_GE(session.InitialRequestID(), 0);
    EXPECT_LE(session.InitialRequestID(), 4294967294);
    EXPECT_EQ(session.NextRequestIDAt(created), std::to_string(session.InitialRequestID()));
    starts.insert(session.InitialRequestID());
  }
  // Sixteen draws from about four billion values are practically never all equal, so a fixed start
  // would be noticed.
  EXPECT_GT(starts.size(), 1u);
}

TEST(QzSession, EncryptionKeyIsTheSessionKeyUnderTheSessionID) {
  QzSession session = VectorSession();
  crypto::SymmetricKey key = session.EncryptionKey();
  // The key ID is the session's UUID here, unlike a file key, whose ID is the hash of its bytes.
  EXPECT_EQ(key.kid, session.UUID);
  EXPECT_EQ(key.alg, "A256GCM");
  EXPECT_EQ(key.RawKey(), session.RawKey);
  auto message = key.Encrypt("body");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*session.EncryptionKey().Decrypt(*message), "body");
}

TEST(QzSession, SaveToFileWritesAnOwnerOnlyFileThatOpens) {
  testing::TempDir dir;
  std::string path = dir.path() + "/.session";
  QzSession session = VectorSession();
  json::Time now(1700000000, 5);
  ASSERT_TRUE(session.SaveToFile(VectorFileKey(), path, now).has_value());

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  std::string content = *fs::ReadFile(path);
  // Envelope members first, "accessed" last.
  size_t pos = 0;
  for (const char* key : {"\"kid\"", "\"enc\"", "\"cty\"", "\"iv\"", "\"data\"", "\"accessed\""}) {
    size_t at = content.find(key, pos);
    // Each search starts at the previous match, so finding them all proves their order as well as
    // their presence.
    ASSERT_NE(at, std::string::npos) << key;
    pos = at;
  }
  auto data = json::Decode<EncSessionData>(content);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->Accessed.FormatRFC3339(), now.FormatRFC3339());
  // Opens the file again instead of comparing its text, since SaveToFile is not given a nonce.
  auto plain = VectorFileKey().Decrypt(*data);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, json::Encode(session.ToSessionFile()));
}

TEST(QzSession, SaveToFileWritesNothingWhenEncryptionFails) {
  testing::TempDir dir;
  std::string path = dir.path() + "/.session";
  // A256GCM needs a 32-byte key, so five bytes make the encryption fail.
  crypto::SymmetricKey badKey = crypto::NewSessionSymmetricKey("kid", "short");
  EXPECT_FALSE(VectorSession().SaveToFile(badKey, path, json::Time(1700000000, 0)).has_value());
  // Encryption has to come before the file is touched, or a failure would leave an empty or
  // partial file behind.
  EXPECT_FALSE(fs::ReadFile(path).has_value());
}

TEST(EncSessionData, AccessedIsOptionalButMustBeATime) {
  auto none = json::Decode<EncSessionData>(R"({"kid":"k","enc":"A256GCM","data":"x"})");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->Accessed.IsZero());
  EXPECT_EQ(none->kid, "k");
  // An explicit null counts the same as a missing member: both leave the zero time, which the
  // sweep treats as long expired.
  auto null = json::Decode<EncSessionData>(R"({"accessed":null})");
  ASSERT_TRUE(null.has_value());
  EXPECT_TRUE(null->Accessed.IsZero());
  EXPECT_FALSE(json::Decode<EncSessionData>(R"({"accessed":"soon"})").has_value());
  EXPECT_FALSE(json::Decode<EncSessionData>(R"({"accessed":5})").has_value());
  EXPECT_FALSE(json::Decode<EncSessionData>(R"([])").has_value());

  // The empty iv is left out; the zero time is written as such.
  EncSessionData data{{.kid = "k", .enc = "A256GCM", .cty = "c", .iv = "", .data = "d"}, json::Time()};
  EXPECT_EQ(json::Encode(data),
            R"({"kid":"k","enc":"A256GCM","cty":"c","data":"d","accessed":"0001-01-01T00:00:00Z"})");
}

}  // namespace
}  // namespace qz::client
