/*
 * Checks the escaping of plain text for roff, one line at a time and as a block. Besides replacing
 * special characters, it puts \& before a leading dot or quote, which roff would otherwise take
 * for a request.
 */
#include "docs/roff.h"

#include <gtest/gtest.h>

namespace qz::docs {
namespace {

struct RoffCase {
  // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
  std::string name;
  std::string text;
  std::string roff;
};

class RoffLineTest : public ::testing::TestWithParam<RoffCase> {};

TEST_P(RoffLineTest, EscapesWhatRoffWouldRead) { EXPECT_EQ(RoffLine(GetParam().text), GetParam().roff); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RoffLineTest,
    ::testing::Values(RoffCase{"Plain", "Get item details.", "Get item details."},
                      RoffCase{"Hyphens", "--vault=x", "\\-\\-vault=x"},
                      RoffCase{"Backslash", "a\\nb", "a\\enb"},
                      RoffCase{"Quotes", "'get' `x`", "\\&\\(aqget\\(aq \\(gax\\(ga"},
                      RoffCase{"LeadingDot", ".SH NAME", "\\&.SH NAME"},
                      RoffCase{"InnerDot", "a .b", "a .b"},
                      RoffCase{"BeyondAscii", "caf\xc3\xa9 \xe2\x80\x94", "caf\\[u00E9] \\[u2014]"}),
    [](const auto& info) { return info.param.name; });

TEST(RoffVerbatim, KeepsLinesAndDropsWhiteSpaceAtTheirEnds) {
  // Indentation and the empty line stay, and each line is escaped on its own, as \& before .x
  // shows. A missing final line break is added.
  EXPECT_EQ(RoffVerbatim("Usage: qz get user\t\n\n  --me  \n.x\n"), "Usage: qz get user\n\n  \\-\\-me\n\\&.x\n");
  EXPECT_EQ(RoffVerbatim("one line"), "one line\n");
}

}  // namespace
}  // namespace qz::docs
