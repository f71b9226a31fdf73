/*
 * Checks how a listing of verbs becomes the table inside a shell completion script. Each line of
 * the listing holds a verb's words, a colon and its flags, and turns into one quoted word, in the
 * order given. Input that doesn't fit this form gives an error.
 */
#include "docs/completions.h"

#include <gtest/gtest.h>

namespace qz::docs {
namespace {

TEST(QzdCompletionValues, WritesTheVerbTableInEachShellsSyntax) {
  const std::string listing = "serve:--listen= --db=\nuser unlock:--db= --email=\nuser add:--db= --admin\n";
  auto bash = QzdCompletionValues(Shell::kBash, listing);
  ASSERT_TRUE(bash) << bash.error().Text();
  EXPECT_EQ(bash->at("COMMAND_TABLE"),
            "_qzd_verbs=(\n"
            "    'serve:--listen= --db='\n"
            "    'user unlock:--db= --email='\n"
            "    'user add:--db= --admin'\n"
            ")");
  // Fish has no bracketed array syntax, so the words are arguments of one set command: each line
  // but the last ends in a continuation backslash.
  auto fish = QzdCompletionValues(Shell::kFish, listing);
  ASSERT_TRUE(fish) << fish.error().Text();
  EXPECT_EQ(fish->at("COMMAND_TABLE"),
            "set -g __qzd_verbs \\\n"
            "    'serve:--listen= --db=' \\\n"
            "    'user unlock:--db= --email=' \\\n"
            "    'user add:--db= --admin'");
}

// The listing is written into single-quoted shell words: what could end
// such a word, or be read as more than a verb, is refused.
TEST(QzdCompletionValues, RefusesAListingTheScriptsCouldNotHold) {
  const struct {
    const char* listing;
    const char* why;
  } cases[] = {
      {"", "no verb"},
      {"serve:--db=", "no final line break"},
      {"serve --db=\n", "no colon"},
      {":--db=\n", "no verb words"},
      {"user's add:--db=\n", "a quote"},
      {"user add:--db=$(touch x)\n", "a command substitution"},
      {"serve:--db=\\\n", "a backslash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each shell must refuse the listing, even where only one of them would misread it.
    for (Shell shell : {Shell::kBash, Shell::kZsh, Shell::kFish}) EXPECT_FALSE(QzdCompletionValues(shell, c.listing));
  }
}

}  // namespace
}  // namespace qz::docs
