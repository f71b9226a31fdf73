// The RFC 5054 groups come from OpenSSL's SRP tables, which OpenSSL 3 marks
// deprecated together with the rest of its SRP API; the numbers are all we
// take from it, so the deprecation does not concern us.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "qz/srp/group.h"

#include <map>
#include <new>

#include <openssl/srp.h>

namespace qz::srp {
namespace {

Group FromOpenSsl(const char* bits, std::string label, int exponentSize) {
  const SRP_gN* gN = SRP_get_default_gN(bits);
  Group group;
  if (!gN || !BN_copy(group.n.bn(), gN->N) || !BN_copy(group.g.bn(), gN->g))
    throw std::bad_alloc();  // the table is compiled into OpenSSL
  group.Label = std::move(label);
  group.ExponentSize = exponentSize;
  return group;
}

const std::map<int, Group>& Table() {
  static const std::map<int, Group> table = [] {
    std::map<int, Group> t;
    t.emplace(3, FromOpenSsl("2048", "5054A2048", 27));
    t.emplace(4, FromOpenSsl("3072", "5054A3072", 32));
    t.emplace(5, FromOpenSsl("4096", "5054A4096", 38));
    t.emplace(6, FromOpenSsl("6144", "5054A6144", 43));
    t.emplace(7, FromOpenSsl("8192", "5054A8192", 48));
    return t;
  }();
  return table;
}

}  // namespace

const Group* KnownGroup(int key) {
  const auto& table = Table();
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace qz::srp
