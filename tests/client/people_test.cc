// Looking users and groups up in the account records, and the choice of
// one object by a query for the commands that change it.
#include "qz/client/people.h"

#include <gtest/gtest.h>

#include "qz/client/account.h"
#include "qz/client/unambiguous.h"

namespace qz::client {
namespace {

protocol::User user(std::string uuid, std::string email, std::string first, std::string last) {
  protocol::User u;
  u.UUID = std::move(uuid);
  u.Email = std::move(email);
  u.FirstName = std::move(first);
  u.LastName = std::move(last);
  return u;
}

TEST(People, UserMatchingRules) {
  protocol::User robin = user("uuid1", "Robin@example.com", "robin", "LEE");
  struct Case {
    std::string query;
    bool matches;
  };
  // A UUID and an e-mail address must match exactly, including case. A name matches only in full,
  // as first name, one space and last name, with case ignored; so "ROBIN lee" fits, but "Robin"
  // alone or a double space does not.
  const Case cases[] = {
      {"uuid1", true},
      {"UUID1", false},
      {"Robin@example.com", true},
      {"robin@example.com", false},  // e-mail addresses match exactly
      {"Robin Lee", true},
      {"ROBIN lee", true},
      {"Robin", false},
      {"Lee", false},
      {"Robin  Lee", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Match(robin, c.query), c.matches) << c.query;
  // These letters have three forms: upper, title and lower case. The stored name uses the first
  // two and the query the third, so lowering ASCII letters alone would not match them.
  EXPECT_TRUE(Match(user("u", "", "Ǆemal", "ǅ"), "ǆEMAL ǆ")) << "Unicode case folding";
}

TEST(People, ReadOnlyLookupsTakeTheFirstMatch) {
  protocol::AccountInfo account;
  account.Users = {user("u1", "a@example.com", "Robin", "Lee"), user("u2", "b@example.com", "robin", "lee")};
  account.Groups.resize(3);
  account.Groups[0].Type = "U";
  account.Groups[1].Type = "R";
  account.Groups[1].UUID = "first recovery";
  account.Groups[2].Type = "R";
  // Both users match this name once case is ignored, and the earlier one is returned without an
  // error.
  EXPECT_EQ(FindUser(account, "Robin Lee")->UUID, "u1");
  EXPECT_EQ(FindUser(account, "b@example.com")->UUID, "u2");
  EXPECT_EQ(FindUser(account, "nobody"), nullptr);
  EXPECT_EQ(FindGroupByType(account, "R")->UUID, "first recovery");
  EXPECT_EQ(FindGroupByType(account, "r"), nullptr);
  EXPECT_FALSE(Me(account));
}

TEST(People, UnambiguousSelection) {
  // The third user's UUID is the full name of the other two, so the query "Robin Lee" fits all
  // three by different rules.
  std::vector<protocol::User> users{user("u1", "a@example.com", "Robin", "Lee"),
                                    user("u2", "b@example.com", "robin", "lee"),
                                    user("Robin Lee", "c@example.com", "Sam", "Sung")};
  // The explicit return type makes this a reference into the user; without it the lambda would
  // return a copy.
  auto uuidOf = [](const protocol::User& u) -> const std::string& { return u.UUID; };
  auto select = [&](std::string_view query) { return SelectUnambiguous(users, query, uuidOf, Match, AmbiguousUsers); };

  EXPECT_EQ((*select("u2"))->Email, "b@example.com");
  EXPECT_EQ((*select("a@example.com"))->UUID, "u1");
  // No match is a success that holds a null pointer. Callers must check for the error and then for
  // null.
  EXPECT_EQ(*select("nobody"), nullptr);
  EXPECT_EQ((*select("Robin Lee"))->Email, "c@example.com") << "a UUID equal to the query comes first";
  // With the exact UUID gone, two name matches remain and neither takes precedence, so the result
  // is an error that gives the count.
  users.pop_back();
  auto ambiguous = select("ROBIN LEE");
  ASSERT_FALSE(ambiguous);
  EXPECT_EQ(ambiguous.error().Text(),
            "2 users found with query ROBIN LEE, please use a UUID or e-mail to specify the user");
  EXPECT_EQ(AmbiguousVaults(3, "Work"), "3 vaults found with query Work, please use a UUID to specify the vault");
  EXPECT_EQ(AmbiguousGroups(2, "Dev"), "2 groups found with query Dev, please use a UUID to specify the group");
}

}  // namespace
}  // namespace qz::client
