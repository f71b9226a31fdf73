/*
 * Bounds the bracket depth of JSON text in one pass, skipping brackets inside strings.
 */
#include "qzd/api/body.h"

namespace qz::qzd::api {

bool NestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  // True does not mean well-formed: stray closers are ignored and "[}" passes, since bracket kinds
  // are not matched.
  return true;
}

}  // namespace qz::qzd::api
