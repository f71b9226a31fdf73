/*
 * Parses addresses and networks into one binary form and uses it to decide how far X-Forwarded-For
 * can be believed. ParseNetworks builds the trusted list, InNetworks tests an address against it,
 * and ClientAddress walks the header from right to left with that test. Mapped IPv4 addresses are
 * normalised in parseAddress, which all three go through, so both spellings compare equal.
 */
#include "qzd/http/client_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <optional>

namespace qz::qzd::http {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An address as text; IPv4-mapped IPv6 addresses become IPv4.
std::optional<Network> parseAddress(std::string_view text) {
  // inet_pton needs a null-terminated string, which a view does not promise.
  std::string copy(text);
  Network n;
  if (inet_pton(AF_INET, copy.c_str(), n.bytes) == 1) {
    n.family = AF_INET;
    n.prefixBits = 32;
    return n;
  }
  if (inet_pton(AF_INET6, copy.c_str(), n.bytes) != 1) return std::nullopt;
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(n.bytes, kMapped, sizeof kMapped) == 0) {
    // The IPv4 address is the last four bytes; it moves to the front, where contains compares it
    // with plain IPv4 networks.
    std::memmove(n.bytes, n.bytes + 12, 4);
    std::memset(n.bytes + 4, 0, 12);
    n.family = AF_INET;
    n.prefixBits = 32;
    return n;
  }
  n.family = AF_INET6;
  n.prefixBits = 128;
  return n;
}

bool contains(const Network& network, const Network& address) {
  if (network.family != address.family) return false;
  int bits = network.prefixBits;
  for (int i = 0; bits > 0; ++i, bits -= 8) {
    // Whole bytes are compared in full and the last one in part: a /20 compares two bytes with
    // 0xff, then the third with 0xf0. A prefix of 0 compares nothing and matches the whole family.
    // Both sides are masked, so a network may be written with host bits set.
    uint8_t mask = bits >= 8 ? 0xff : static_cast<uint8_t>(0xff << (8 - bits));
    if ((network.bytes[i] & mask) != (address.bytes[i] & mask)) return false;
  }
  return true;
}

}  // namespace

Result<std::vector<Network>> ParseNetworks(std::string_view list) {
  std::vector<Network> networks;
  while (true) {
    size_t comma = list.find(',');
    std::string_view entry = trim(list.substr(0, comma));
    size_t slash = entry.find('/');
    auto network = parseAddress(entry.substr(0, slash));
    if (network && slash != std::string_view::npos) {
      std::string_view bits = entry.substr(slash + 1);
      int prefix = -1;
      auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
      // The whole text after the slash must be a number, at most 32 for IPv4 (mapped addresses
      // included) or 128 for IPv6.
      if (ec != std::errc() || end != bits.data() + bits.size() || bits.empty() || prefix < 0 ||
          prefix > network->prefixBits)
        network.reset();
      else
        network->prefixBits = prefix;
    }
    // An empty entry fails here too, so neither an empty list nor a trailing comma is accepted.
    if (!network) return Fail("--trusted-proxy: \"" + std::string(entry) + "\" is not an address or a network (ADDRESS/BITS)");
    networks.push_back(*network);
    if (comma == std::string_view::npos) return networks;
    list.remove_prefix(comma + 1);
  }
}

bool InNetworks(std::string_view address, const std::vector<Network>& networks) {
  auto parsed = parseAddress(address);
  if (!parsed) return false;
  for (const Network& network : networks)
    if (contains(network, *parsed)) return true;
  return false;
}

std::string ClientAddress(std::string_view peer, const api::Request& request,
                          const std::vector<Network>& trustedProxies) {
  // A peer that is not trusted could have written the header itself, so its own address is the
  // answer.
  if (trustedProxies.empty() || !InNetworks(peer, trustedProxies) || !request.HasHeader("X-Forwarded-For"))
    return std::string(peer);
  const std::string header = request.Header("X-Forwarded-For");
  std::string_view forwarded = header;
  std::string client;
  // From the right: each trusted proxy vouches for the entry before it.
  while (true) {
    size_t comma = forwarded.rfind(',');
    std::string_view entry = trim(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1));
    auto address = parseAddress(entry);
    if (!address) return client.empty() ? std::string(peer) : client;
    client = std::string(entry);
    // With proxies P and Q trusted, peer P and the header "X, C, Q", Q is passed over and C
    // returned; X is never looked at.
    if (!InNetworks(entry, trustedProxies) || comma == std::string_view::npos) return client;
    forwarded = forwarded.substr(0, comma);
  }
}

}  // namespace qz::qzd::http
