// Finding an item type's template by the name a user types.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "qz/protocol/templates.h"

namespace qz::client::templates {

// The template's display name: its English title, else its singular name.
std::string TemplateName(const protocol::Template& t);

// Lower-cased display names mapped to template UUIDs; of two templates
// whose names differ only in case, the later one in the list wins.
std::map<std::string, std::string> ItemTypes(const protocol::Templates& templates);

// The template of the type name, matched without regard to case through
// ItemTypes; null when there is none. Points into `templates`.
const protocol::Template* TemplateWithName(const protocol::Templates& templates, std::string_view typeName);

}  // namespace qz::client::templates
