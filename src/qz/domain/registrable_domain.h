// The registrable domain of a web address: the part of its host that one
// owner registered ("example.co.uk" of "https://www.example.co.uk/login"),
// which item searches match against. The public suffixes come from the
// list built into libpsl.
#pragma once

#include <string>
#include <string_view>

namespace qz::domain {

// The address is lower-cased; a leading scheme and "://" are removed when
// the scheme is a letter followed by letters, digits, "." or "-" (any
// other scheme leaves no host); the host ends at the first ":", "/" or "?".
// A host of digits and points (an IPv4 address) is kept whole; any other
// host is cut to its public suffix and the one label before it. A host
// whose suffix is not listed keeps its last two labels, and a host that is
// itself a public suffix or a single label is kept whole.
std::string RegistrableDomain(std::string_view address);

}  // namespace qz::domain
