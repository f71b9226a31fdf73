/*
 * Checks how a set of templates yields names, lookups and empty item skeletons, and how an item's
 * details and overview are read or built. The template tests share sample(), which builds a fresh
 * set on each call, so one test can alter its copy without touching another's. Skeletons and
 * overviews are mostly compared as encoded JSON, so key order and empty values count too.
 */
#include "qz/client/templates.h"

#include <gtest/gtest.h>

#include "qz/client/items.h"
#include "qz/json/writer.h"

namespace qz::client {
namespace {

// An empty title leaves the English table without a title entry, the case in which TemplateName
// falls back to the singular name.
protocol::Template make(std::string uuid, std::string singular, std::string title) {
  protocol::Template t;
  t.UUID = std::move(uuid);
  t.SingularName = std::move(singular);
  if (!title.empty()) t.Attrs.Localization.En[protocol::kTemplateTitleKey] = std::move(title);
  return t;
}

// Order matters: tests index this list, and 002 and 900 have titles that differ only in case, so
// position decides which one "credit card" finds.
protocol::Templates sample() {
  protocol::Templates set;
  set.List = {make("001", "Login", "Login"), make("005", "Password", ""), make("002", "Card", "Credit Card"),
              make("900", "Old Card", "CREDIT card")};
  protocol::TemplateContent section{"card", "", "", {{"ccnum", "string"}, {"untitled", "concealed"}}};
  set.List[2].Attrs.Contents = {section, {"extra", "", "", {}}};
  // The field "untitled" and the section "extra" get no English entry, so their titles in the
  // skeleton come out empty.
  set.List[2].Attrs.Localization.En["set.card"] = "Card";
  set.List[2].Attrs.Localization.En["ccnum"] = "Number";
  return set;
}

TEST(TemplateName, EnglishTitleElseSingularName) {
  EXPECT_EQ(TemplateName(sample().List[0]), "Login");
  EXPECT_EQ(TemplateName(sample().List[1]), "Password");
}

TEST(TemplateWithName, IgnoresCaseAndTheLaterOfTwoSameNamesWins) {
  const auto set = sample();
  EXPECT_EQ(TemplateWithName(set, "LOGIN")->UUID, "001");
  EXPECT_EQ(TemplateWithName(set, "password")->UUID, "005");
  EXPECT_EQ(TemplateWithName(set, "credit card")->UUID, "900");
  EXPECT_EQ(TemplateWithName(set, "Card"), nullptr);  // named by its title, not its singular name
  EXPECT_EQ(TemplateWithName(set, "nothing"), nullptr);
}

TEST(QzItemFromTemplateName, SkeletonsOfLoginPasswordAndOtherTypes) {
  auto set = sample();
  // The sample's login and password templates have no contents, so these fields do not come from
  // template sections. A password item has one top-level password and no "fields" key.
  EXPECT_EQ(json::Encode(*QzItemFromTemplateName(set, "login")),
            R"({"notesPlain":"","sections":[],"passwordHistory":[],"fields":[)"
            R"({"value":"","name":"username","type":"T","designation":"username"},)"
            R"({"value":"","name":"password","type":"P","designation":"password"}]})");
  EXPECT_EQ(json::Encode(*QzItemFromTemplateName(set, "Password")),
            R"({"notesPlain":"","sections":[],"passwordHistory":[],"password":""})");
  // With its title gone, 900 goes by its singular name, which leaves 002 as the only match;
  // otherwise the later 900, which has no contents, would win.
  set.List[3].Attrs.Localization.En.clear();  // let "Credit Card" name the card template
  set.List[3].SingularName = "Old Card";
  EXPECT_EQ(json::Encode(*QzItemFromTemplateName(set, "credit card")),
            R"({"notesPlain":"","sections":[{"title":"Card","name":"card","fields":[)"
            R"({"k":"string","n":"ccnum","v":"","t":"Number"},{"k":"concealed","n":"untitled","v":"","t":""}]},)"
            R"({"title":"","name":"extra","fields":[]}]})");
  EXPECT_FALSE(QzItemFromTemplateName(set, "nothing"));
}

TEST(GetTOTP, FirstFieldNamedTOTPUnderscoreAnything) {
  CustomItem item;
  // "TOTP" lacks the underscore and is passed over, so the search goes on into the second section,
  // where "totp_code" comes before "TOTP_other".
  item.Sections = {{"", "a", {{"string", "TOTP", "four letters only"}, {"string", "user", "x"}}},
                   {"", "b", {{"totp", "totp_code", "first"}, {"totp", "TOTP_other", "second"}}}};
  EXPECT_EQ(item.GetTOTP(), "first");
  EXPECT_EQ(CustomItem{}.GetTOTP(), "");
  EXPECT_TRUE((QzField{"", "totp_", ""}.IsTOTP()));
}

TEST(GetQzItem, ReadsTheDetailsAndNeverQuotesThemInAnError) {
  const auto key = crypto::NewSymmetricKey("vaultkey", std::string(32, 'k'));
  constexpr char kSecret[] = "JBFHX9CSUMMI2IFV";
  struct Case {
    std::string details;
    std::string totp;   // when they read
    std::string error;  // when they do not
  };
  // The failing inputs hold the secret as a key, in place of the sections and inside a top-level
  // array. Errors are compared whole, so a message that quoted its input would not match. An
  // unknown key such as "other" is accepted.
  const Case cases[] = {
      {R"({"notesPlain":"n","sections":[{"fields":[{"n":"totp_1","v":"JBSWY3DPEHPK3PXP"}]}],"other":1})", kSecret, ""},
      {R"({"sections":[{"fields":[{"n":"TOTP_1","v":"JBSWY3DPEHPK3PXP","a":{"JBSWY3DPEHPK3PXP":1}}]}]})", "",
       "The item's details do not have the form of an item"},
      {R"({"sections":"JBSWY3DPEHPK3PXP"})", "", "The item's details do not have the form of an item"},
      {R"(["JBSWY3DPEHPK3PXP"])", "", "The item's details are not a JSON object"},
  };
  for (const Case& c : cases) {
    protocol::VaultItem item;
    ASSERT_TRUE(SetDetails(item, key, c.details)) << c.details;
    auto body = GetQzItem(item, key);
    if (c.error.empty()) {
      ASSERT_TRUE(body) << body.error().Text();
      EXPECT_EQ(body->GetTOTP(), c.totp);
    } else {
      ASSERT_FALSE(body) << c.details;
      EXPECT_EQ(body.error().Text(), c.error);
    }
  }
}

TEST(ConstructItemOverview, TitlesURLsAndTags) {
  // Tags are split at each comma with nothing trimmed or dropped: "a,,b" gives an empty middle
  // tag, and "a, b" below keeps the space before b.
  auto login = ConstructItemOverview("login", "", "https://example.com", "a,,b");
  ASSERT_TRUE(login);
  EXPECT_EQ(json::Encode(*login), R"({"title":"Untitled Login","ainfo":"","url":"https://example.com",)"
                                  R"("URLs":[{"l":"","u":"https://example.com"}],"tags":["a","","b"]})");
  EXPECT_EQ(ConstructItemOverview("credit card", "", "", "")->Title, "Untitled Credit Card");
  EXPECT_EQ(ConstructItemOverview("note", "Mine", "", "a, b")->Tags, (std::vector<std::string>{"a", " b"}));
  EXPECT_TRUE(ConstructItemOverview("PASSWORD", "", "https://x", ""));
  auto identity = ConstructItemOverview("identity", "", "https://x", "");
  ASSERT_FALSE(identity);
  EXPECT_EQ(identity.error().Text(), "Optional flag --url only allowed for Login and Password item types");
}

}  // namespace
}  // namespace qz::client
