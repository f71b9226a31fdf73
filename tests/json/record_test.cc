/*
 * Checks records whose JSON form is declared once, in a static kJSON table, and used in both
 * directions: Encode writes the members in table order and Decode fills them from the same
 * entries. Envelope serves both as a base and as a nested member of Sealed, which shows how
 * inherited and inner fields are written and how errors name them.
 */
#include "qz/json/record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qz::json {
namespace {

struct Envelope {
  std::string KID;
  std::string Iv;

  // kid is written even when empty, while kOmitEmpty drops an empty iv.
  static constexpr auto kJSON = Record<Envelope>(
      "Envelope", Member("kid", &Envelope::KID), Member("iv", &Envelope::Iv, kOmitEmpty));
};

struct Sealed : Envelope {
  int32_t Count = 0;
  bool Flag = false;
  // Has no kOmitEmpty, so three states stay distinct in the output: absent is null, an empty list
  // is [], and a filled list shows its items.
  std::optional<std::vector<std::string>> Tags;
  std::vector<int64_t> Numbers;
  std::optional<Envelope> Inner;
  // Holds JSON text, not a plain string. It is written without quoting, and an empty value becomes
  // null so that the output stays valid JSON.
  std::string Carried;

  // Base comes first, so the inherited kid and iv precede Sealed's own members.
  static constexpr auto kJSON = Record<Sealed>(
      "Sealed", Base<Envelope>(), Member("count", &Sealed::Count, kOmitEmpty),
      Member("flag", &Sealed::Flag, kOmitEmpty), Member("tags", &Sealed::Tags), Member("numbers", &Sealed::Numbers),
      Member("inner", &Sealed::Inner, kOmitEmpty), RawMember("carried", &Sealed::Carried));
};

TEST(Record, WritesMembersInOrderWithTheirOmissionRules) {
  struct Case {
    const char* name;
    Sealed record;
    const char* json;
  } cases[] = {
      {"empty members: omitted ones left out, an absent list null, a raw value null", {},
       R"({"kid":"","tags":null,"numbers":[],"carried":null})"},
      {"every member set",
       [] {
         Sealed s;
         s.KID = "k";
         s.Iv = "v";
         s.Count = 3;
         s.Flag = true;
         s.Tags = std::vector<std::string>{};
         s.Numbers = {1, -2};
         // The empty iv is left out here too, which gives {"kid":"in"}: omission rules also apply
         // inside a nested record.
         s.Inner = Envelope{"in", ""};
         s.Carried = R"({"a":[1,2]})";
         return s;
       }(),
       R"({"kid":"k","iv":"v","count":3,"flag":true,"tags":[],"numbers":[1,-2],"inner":{"kid":"in"},)"
       R"("carried":{"a":[1,2]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written = Encode(c.record);
    EXPECT_EQ(written, c.json);
    auto back = Decode<Sealed>(written);
    ASSERT_TRUE(back) << back.error().Text();
    // Compares the rewritten text instead of the fields, so the round trip covers all members
    // without an equality operator on the structs.
    EXPECT_EQ(Encode(*back), written);
  }
}

TEST(Record, ReadingFollowsTheReaderRules) {
  // Keys match regardless of case, null leaves the default, and unknown keys are skipped. The raw
  // member keeps the quotes of "text", since it stores the JSON form.
  auto read = Decode<Sealed>(R"({"KID":"k","count":null,"tags":null,"unknown":{"x":1},"carried":"text"})");
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(read->KID, "k");
  EXPECT_EQ(read->Count, 0);
  EXPECT_FALSE(read->Tags.has_value());
  EXPECT_EQ(read->Carried, R"("text")");
  EXPECT_TRUE(Decode<Sealed>("null").has_value());
}

// An inherited field is reported under Envelope even when a Sealed is decoded. A bad list item is
// reported under the list's name, without an index, and with the item type as the expected one.
TEST(Record, AWrongMemberTypeNamesTheRecordThatDeclaresIt) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"kid":1})", "json: cannot unmarshal number into Envelope.kid of type string"},
      {R"({"count":1.5})", "json: cannot unmarshal number into Sealed.count of type int32"},
      {R"({"tags":[1]})", "json: cannot unmarshal number into Sealed.tags of type string"},
      {R"({"inner":[]})", "json: cannot unmarshal array into Sealed.inner of type object"},
      {R"({"inner":{"iv":false}})", "json: cannot unmarshal bool into Envelope.iv of type string"},
  };
  for (const Case& c : cases) {
    auto read = Decode<Sealed>(c.json);
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().Text(), c.error);
  }
}

}  // namespace
}  // namespace qz::json
