/*
 * Fills a new item's overview from command-line text, refusing a web address for the wrong type
 * before any field is set.
 */
#include "qz/client/templates/item_overview.h"

#include "qz/unicode/case_folding.h"
#include "qz/unicode/case_mapping.h"

namespace qz::client::templates {

Result<item::DecOverview> ConstructItemOverview(std::string_view typeName, std::string_view title,
                                                std::string_view url, std::string_view tags) {
  item::DecOverview overview;
  if (!url.empty()) {
    if (!unicode::EqualFold(typeName, "login") && !unicode::EqualFold(typeName, "password"))
      return Fail("Optional flag --url only allowed for Login and Password item types");
    overview.URLs.push_back({"", std::string(url)});
    overview.URL = url;
  }
  // Without this test an empty text would still run the loop once and add one empty tag.
  if (!tags.empty()) {
    for (size_t start = 0;;) {
      size_t comma = tags.find(',', start);
      // After the last comma the count is npos - start, which substr cuts to what is left: "a,,b"
      // gives "a", "" and "b", and "a," gives "a" and "".
      overview.Tags.emplace_back(tags.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  overview.Title = title.empty() ? "Untitled " + unicode::Title(typeName) : std::string(title);
  return overview;
}

}  // namespace qz::client::templates
