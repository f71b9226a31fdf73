#include "qzd/templates/template_set.h"

#include <gtest/gtest.h>

#include <set>

#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::qzd::templates {
namespace {

TEST(TemplateSet, HasEveryCommonItemTypeOnce) {
  std::set<std::string> names, uuids;
  for (const auto& t : TemplateSet().List) {
    EXPECT_TRUE(names.insert(t.Attrs.Localization.En.at(protocol::kTemplateTitleKey)).second) << t.UUID;
    EXPECT_TRUE(uuids.insert(t.UUID).second) << t.UUID;
    EXPECT_EQ(t.Attrs.UUID, t.UUID);
  }
  for (const char* name : {"Login", "Password", "Secure Note", "Credit Card", "Identity", "Bank Account",
                           "Software License", "Document"})
    EXPECT_TRUE(names.contains(name)) << name;
  // Items of the document type name the file they hold by this template.
  const auto& list = TemplateSet().List;
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const auto& t) {
    return t.UUID == "006" && t.SingularName == "Document";
  }));
}

TEST(TemplateSet, EverySectionAndFieldHasAnEnglishTitle) {
  for (const auto& t : TemplateSet().List) {
    const auto& en = t.Attrs.Localization.En;
    ASSERT_FALSE(t.Attrs.Contents.empty()) << t.UUID;
    for (const auto& section : t.Attrs.Contents) {
      EXPECT_FALSE(en.at("set." + section.Set).empty()) << t.UUID << " " << section.Set;
      ASSERT_FALSE(section.Fields.empty()) << t.UUID << " " << section.Set;
      for (const auto& field : section.Fields) {
        EXPECT_FALSE(field.Type.empty()) << field.Name;
        EXPECT_FALSE(en.at(field.Name).empty()) << t.UUID << " " << field.Name;
      }
    }
  }
}

TEST(TemplateSet, ReadsBackAsItIsWritten) {
  const std::string text = json::Encode(TemplateSet());
  auto read = json::Decode<protocol::Templates>(text);
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(json::Encode(*read), text);
}

}  // namespace
}  // namespace qz::qzd::templates
