/*
 * Pins the JSON form of Device: the exact text that Encode writes, member order included, and what
 * Decode accepts or refuses. The writing and round-trip tests share sample(), whose name holds
 * angle brackets so that their escaping shows.
 */
#include "qz/protocol/signin.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::protocol {
namespace {

Device sample() {
  return Device{"gezdgnbvgy3tqojqmfrggzdfmy", "Vantrel CLI", "030001", "box<1>", "amd64",
                "Linux", "0.0.0", "Vantrel CLI/030001 (linux)"};
}

TEST(Device, WritesMembersInOrder) {
  EXPECT_EQ(json::Encode(sample()),
            R"({"uuid":"gezdgnbvgy3tqojqmfrggzdfmy","clientName":"Vantrel CLI",)"
            R"("clientVersion":"030001","name":"box\u003c1\u003e","model":"amd64",)"
            R"j("osName":"Linux","osVersion":"0.0.0","userAgent":"Vantrel CLI/030001 (linux)"})j");
}

TEST(Device, EmptyTextsAreWrittenButAnEmptyUserAgentIsLeftOut) {
  EXPECT_EQ(json::Encode(Device{}),
            R"({"uuid":"","clientName":"","clientVersion":"","name":"","model":"",)"
            R"("osName":"","osVersion":""})");
}

TEST(Device, ReadsBackWhatItWrites) {
  auto d = json::Decode<Device>(json::Encode(sample()));
  ASSERT_TRUE(d) << d.error().Text();
  EXPECT_EQ(*d, sample());
}

TEST(Device, ReadingIgnoresCaseAndUnknownMembers) {
  auto d = json::Decode<Device>(R"({"UUID":"u","OSNAME":"Linux","extra":1})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->UUID, "u");
  EXPECT_EQ(d->OsName, "Linux");
  // A member absent from the text is no error and stays empty.
  EXPECT_EQ(d->UserAgent, "");
}

TEST(Device, WrongMemberTypeIsAnError) {
  EXPECT_FALSE(json::Decode<Device>(R"({"name":5})"));
  // An array in place of the object fails too, rather than giving an empty Device.
  EXPECT_FALSE(json::Decode<Device>(R"([])"));
}

}  // namespace
}  // namespace qz::protocol
