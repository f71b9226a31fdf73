/*
 * Copies schema SQL from left to right, putting the engine's text in place of each placeholder;
 * inserted text is not scanned again.
 */
#include "qzd/store/sql/dialect.h"

#include <array>
#include <utility>

namespace qz::qzd::store::sql {

Result<std::string> RenderSchema(std::string_view sql, const Dialect& dialect) {
  const std::array<std::pair<std::string_view, std::string_view>, 3> placeholders{{
      {"{auto_key}", dialect.autoKey},
      {"{blob}", dialect.blob},
      {"{stored_order}", dialect.storedOrder},
  }};
  std::string out;
  while (true) {
    size_t brace = sql.find('{');
    // Without a brace, npos makes substr take the whole rest, and the loop ends.
    out += sql.substr(0, brace);
    if (brace == std::string_view::npos) return out;
    sql.remove_prefix(brace);
    bool known = false;
    for (const auto& [name, text] : placeholders) {
      if (!sql.starts_with(name)) continue;
      out += text;
      sql.remove_prefix(name.size());
      known = true;
      break;
    }
    if (!known) {
      size_t close = sql.find('}');
      // For "{x} y" the brace closes at 2, so 3 characters are shown; unclosed, at most 20.
      size_t shown = close == std::string_view::npos ? 20 : close + 1;
      return Fail("schema: unknown placeholder " + std::string(sql.substr(0, shown)));
    }
  }
}

}  // namespace qz::qzd::store::sql
