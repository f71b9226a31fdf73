// The address of the client that sent a request. Behind a reverse proxy
// every connection comes from the proxy, which names the client in
// X-Forwarded-For, appending the address it received the request from to
// whatever the request already carried there. Only the entries that trusted
// proxies appended can be believed, so the client is the right-most entry
// that is not itself a trusted proxy; anything left of it may have been
// written by the client.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/api/request.h"

namespace qz::qzd::http {

// One network, as "192.0.2.0/24", "2001:db8::/32", or one address.
struct Network {
  int family = 0;            // AF_INET or AF_INET6
  uint8_t bytes[16] = {};    // the address, 4 or 16 bytes
  int prefixBits = 0;
};

// Reads a comma-separated list of networks (the --trusted-proxy flag); an
// entry that is no address or network is an error naming it.
Result<std::vector<Network>> ParseNetworks(std::string_view list);

// Whether `address` (an IPv4 or IPv6 address as text) lies in one of the
// networks. An IPv4 address written as IPv6 ("::ffff:192.0.2.1") counts as
// the IPv4 address.
bool InNetworks(std::string_view address, const std::vector<Network>& networks);

// The client's address: the peer's, unless the peer is a trusted proxy;
// then the right-most entry of X-Forwarded-For that is not a trusted
// proxy, or the left-most entry when all of them are. An entry that is no
// address ends the search: the address read before it (a trusted proxy's),
// or the peer's, is taken.
std::string ClientAddress(std::string_view peer, const api::Request& request,
                          const std::vector<Network>& trustedProxies);

}  // namespace qz::qzd::http
