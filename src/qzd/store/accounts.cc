/*
 * Folds e-mail addresses into lookup keys.
 */
#include "qzd/store/accounts.h"

#include <cctype>

namespace qz::qzd::store {

std::string EmailKey(std::string_view email) {
  std::string key(email);
  // tolower is undefined for negative char values, hence the cast.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace qz::qzd::store
