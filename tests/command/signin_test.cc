/*
 * Tests how sanitizedEnvVarName makes a text usable in an environment variable name.
 */
#include "qz/command/signin.h"

#include <gtest/gtest.h>

namespace qz::command {
namespace {

TEST(SigninCommandTest, SanitizedEnvVarNameReplacesEachOtherCharacter) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Replacement goes by character, not by byte: the two bytes of \xc3\xa9 give one underscore, and
  // so does the invalid byte \xff.
  for (const Case& c : {Case{"acme", "acme"}, Case{"Team_42", "Team_42"}, Case{"my-team", "my_team"},
                        Case{"a.b c", "a_b_c"}, Case{"h\xc3\xa9llo", "h_llo"}, Case{"\xe6\x97\xa5\xe6\x9c\xac", "__"},
                        Case{"x\xffy", "x_y"}, Case{"$(rm -rf)", "__rm__rf_"}, Case{"", ""}}) {
    EXPECT_EQ(sanitizedEnvVarName(c.in), c.want) << c.in;
  }
}

}  // namespace
}  // namespace qz::command
