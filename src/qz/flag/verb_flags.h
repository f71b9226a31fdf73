// A verb's flags read in full from the arguments after its words, for
// programs (qzd) whose verbs take "--name value" as well as "--name=value"
// and bare switches. Unlike the lookups of flag.h, the whole list is checked
// at once: an unknown flag, a missing value or a missing required flag is a
// usage error.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::flag {

struct VerbFlag {
  std::string name;  // without the leading "--"
  bool takesValue = true;
  bool required = false;
};

class Flags {
 public:
  bool Has(std::string_view name) const { return values_.find(std::string(name)) != values_.end(); }
  // The value, or `fallback` when the flag is absent.
  std::string Get(std::string_view name, std::string_view fallback = {}) const;

 private:
  friend Result<Flags> Parse(const std::vector<std::string>&, const std::vector<VerbFlag>&);
  std::map<std::string, std::string> values_;
};

// Parses the arguments that follow the verb's words.
Result<Flags> Parse(const std::vector<std::string>& args, const std::vector<VerbFlag>& declared);

// Reads an unsigned number in 1..max; the error names the flag.
Result<uint64_t> PositiveNumber(std::string_view flag, std::string_view text, uint64_t max);

}  // namespace qz::flag
