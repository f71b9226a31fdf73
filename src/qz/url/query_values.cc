/*
 * Splits a raw URL query into decoded pairs and answers lookups by scanning them in order, so
 * repeated keys keep all their values.
 */
#include "qz/url/query_values.h"

#include "qz/url/escape.h"

namespace qz::url {

// An empty result means either an absent key or an empty value; Has tells the two apart.
std::string QueryValues::Get(std::string_view key) const {
  for (const auto& [k, v] : pairs_)
    if (k == key) return v;
  return "";
}

bool QueryValues::Has(std::string_view key) const {
  for (const auto& pair : pairs_)
    if (pair.first == key) return true;
  return false;
}

std::vector<std::string> QueryValues::Values(std::string_view key) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : pairs_)
    if (k == key) out.push_back(v);
  return out;
}

QueryValues ParseQuery(std::string_view rawQuery) {
  QueryValues values;
  while (!rawQuery.empty()) {
    size_t amp = rawQuery.find('&');
    std::string_view pair = rawQuery.substr(0, amp);
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    // ";" used to separate pairs too; a pair holding one is ambiguous.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    // Only the first "=" splits: "a=1=2" gives the key "a" with the value "1=2", and a pair
    // without "=" gets an empty value.
    size_t eq = pair.find('=');
    std::string_view rawKey = pair.substr(0, eq);
    std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    // Decoding comes after both splits, so an escaped "&" or "=" stays inside its key or value.
    auto key = QueryUnescape(rawKey);
    auto value = QueryUnescape(rawValue);
    if (!key || !value) continue;
    values.Add(std::move(*key), std::move(*value));
  }
  return values;
}

}  // namespace qz::url
