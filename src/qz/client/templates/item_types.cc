/*
 * Resolves a typed name in two steps: name to UUID through a map built anew for each lookup, then
 * UUID to template by a walk of the list. The map's keys and the typed name must go through the
 * same lower-casing, or lookups miss.
 */
#include "qz/client/templates/item_types.h"

#include "qz/unicode/case_mapping.h"

namespace qz::client::templates {

std::string TemplateName(const protocol::Template& t) {
  const auto& en = t.Attrs.Localization.En;
  auto title = en.find(protocol::kTemplateTitleKey);
  if (title != en.end() && !title->second.empty()) return title->second;
  return t.SingularName;
}

std::map<std::string, std::string> ItemTypes(const protocol::Templates& templates) {
  std::map<std::string, std::string> types;
  for (const auto& t : templates.List) types.insert_or_assign(unicode::ToLower(TemplateName(t)), t.UUID);
  return types;
}

const protocol::Template* TemplateWithName(const protocol::Templates& templates, std::string_view typeName) {
  const auto types = ItemTypes(templates);
  auto found = types.find(unicode::ToLower(typeName));
  if (found == types.end()) return nullptr;
  // The map holds copies of UUIDs and dies on return, so the result has to come from the caller's
  // list.
  for (const auto& t : templates.List)
    if (t.UUID == found->second) return &t;
  return nullptr;
}

}  // namespace qz::client::templates
