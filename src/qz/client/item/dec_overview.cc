/*
 * Decides whether a query names an item, trying the title before it derives a registrable domain
 * from each address.
 */
#include "qz/client/item/dec_overview.h"

#include "qz/domain/registrable_domain.h"
#include "qz/unicode/case_folding.h"

namespace qz::client::item {

bool DecOverview::Match(std::string_view query) const {
  if (unicode::EqualFold(Title, query)) return true;
  // With an empty Ainfo the "@" remains, so "@mail" also finds the title "Mail".
  const std::string prefix = Ainfo + "@";
  if (unicode::EqualFold(prefix + Title, query)) return true;
  for (const item::URL& url : URLs) {
    const std::string domain = domain::RegistrableDomain(url.U);
    if (domain == query || prefix + domain == query) return true;
  }
  return false;
}

}  // namespace qz::client::item
