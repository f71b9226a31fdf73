// The key/value pairs of a URL query, in the order they appear.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::url {

class QueryValues {
 public:
  void Add(std::string key, std::string value) {
    pairs_.emplace_back(std::move(key), std::move(value));
  }
  // The first value of the key (keys are case-sensitive), or empty.
  std::string Get(std::string_view key) const;
  bool Has(std::string_view key) const;
  // Every value of the key, in order.
  std::vector<std::string> Values(std::string_view key) const;
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Splits "a=1&b=2" at "&" and decodes keys and values as query components.
// Pairs with a ";" or a bad escape are skipped, as are empty ones.
QueryValues ParseQuery(std::string_view rawQuery);

}  // namespace qz::url
