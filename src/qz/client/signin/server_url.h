// Redirections of the auth lookup: the server may send the client to
// another host, or to another first label of the same domain.
#pragma once

#include <string>
#include <string_view>

namespace qz::client::signin {

// The URL with its host (and any port) replaced by the new host's name,
// and the new host's port, if any, appended at the end of the text. The
// rest is lower-cased. An empty or invalid new host leaves the URL as it
// is; a URL that does not parse comes back lower-cased.
std::string TransformServerURLWithNewHost(std::string_view serverURL, std::string_view newHost);

// The URL with the first label of its host replaced by the new domain; the
// port is kept and appended at the end of the text. The rest is
// lower-cased. An empty new domain leaves the URL as it is.
std::string TransformServerURLWithNewDomain(std::string_view serverURL, std::string_view newDomain);

// Whether the host survives the escaping that URLs apply to hosts
// unchanged: only ASCII letters and digits, "-", ".", "_", "~", the
// sub-delimiters, ":", "[", "]", "<", ">" and '"'.
bool validateNewHost(std::string_view host);

}  // namespace qz::client::signin
