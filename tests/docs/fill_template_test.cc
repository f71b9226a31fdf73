#include "docs/fill_template.h"

#include <gtest/gtest.h>

namespace qz::docs {
namespace {

TEST(FillTemplate, ReplacesEveryNameWithItsValue) {
  auto filled = FillTemplate("qz @VERSION@\n@COMMANDS@\nend @VERSION@", {{"VERSION", "0.3"}, {"COMMANDS", "a\nb"}});
  ASSERT_TRUE(filled) << filled.error().Text();
  EXPECT_EQ(*filled, "qz 0.3\na\nb\nend 0.3");
}

TEST(FillTemplate, LeavesOtherAtSignsAndValuesAlone) {
  // An address is no name, and a value that looks like one stays as it is.
  auto filled = FillTemplate("you@example.com @A@ @@ x@", {{"A", "@A@"}});
  ASSERT_TRUE(filled) << filled.error().Text();
  EXPECT_EQ(*filled, "you@example.com @A@ @@ x@");
}

TEST(FillTemplate, RefusesANameWithoutValue) {
  auto filled = FillTemplate("@VERSION@ @SYNOPSIS@", {{"VERSION", "0.3"}});
  ASSERT_FALSE(filled);
  EXPECT_EQ(filled.error().Text(), "the template names @SYNOPSIS@, which has no value");
}

}  // namespace
}  // namespace qz::docs
