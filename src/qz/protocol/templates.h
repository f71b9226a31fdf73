// Item templates: the server's description of each item type (login,
// credit card, ...): its names, the sections of its form and their fields,
// with English display texts. The reply of the Templates endpoint.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qz/json/record.h"
#include "qz/json/time.h"

namespace qz::protocol {

struct TemplateIcons {
  std::string Source;
  std::string Detail;

  static constexpr auto kJSON = json::Record<TemplateIcons>(
      "TemplateIcons",
      json::Member("source", &TemplateIcons::Source),
      json::Member("detail", &TemplateIcons::Detail));
};

// How a field's value is typed in.
struct TemplateInputTraits {
  std::string Keyboard;
  std::string Autocapitalization;
  std::string Autocorrection;

  static constexpr auto kJSON = json::Record<TemplateInputTraits>(
      "TemplateInputTraits",
      json::Member("keyboard", &TemplateInputTraits::Keyboard, json::kOmitEmpty),
      json::Member("autocapitalization", &TemplateInputTraits::Autocapitalization, json::kOmitEmpty),
      json::Member("autocorrection", &TemplateInputTraits::Autocorrection, json::kOmitEmpty));
};

// How a field's value is shown and made.
struct TemplateFieldAttributes {
  std::string Guarded;  // "yes": hidden until asked for
  std::string ClipboardFilter;
  std::string Generate;   // "yes": a generator may fill it
  std::string Multiline;  // "yes": text of several lines

  static constexpr auto kJSON = json::Record<TemplateFieldAttributes>(
      "TemplateFieldAttributes",
      json::Member("guarded", &TemplateFieldAttributes::Guarded, json::kOmitEmpty),
      json::Member("clipboardFilter", &TemplateFieldAttributes::ClipboardFilter, json::kOmitEmpty),
      json::Member("generate", &TemplateFieldAttributes::Generate, json::kOmitEmpty),
      json::Member("multiline", &TemplateFieldAttributes::Multiline, json::kOmitEmpty));
};

struct TemplateField {
  std::string Name;  // also the key of its English title
  std::string Type;  // the field kind: "string", "concealed", "email", ...
  std::string Width;
  std::string IsUsername;
  std::vector<std::string> Menuitems;  // the choices of a "menu" field
  TemplateInputTraits InputTraits;
  TemplateFieldAttributes Attributes;

  static constexpr auto kJSON = json::Record<TemplateField>(
      "TemplateField",
      json::Member("name", &TemplateField::Name),
      json::Member("type", &TemplateField::Type),
      json::Member("width", &TemplateField::Width, json::kOmitEmpty),
      json::Member("isUsername", &TemplateField::IsUsername, json::kOmitEmpty),
      json::Member("menuitems", &TemplateField::Menuitems, json::kOmitEmpty),
      json::Member("inputTraits", &TemplateField::InputTraits),
      json::Member("attributes", &TemplateField::Attributes));
};

// One section of the form; "set" names it, and "set." + set is the key of
// its English title.
struct TemplateContent {
  std::string Set;
  std::string Title;
  std::string Disclosed;
  std::vector<TemplateField> Fields;

  static constexpr auto kJSON = json::Record<TemplateContent>(
      "TemplateContent",
      json::Member("set", &TemplateContent::Set),
      json::Member("title", &TemplateContent::Title),
      json::Member("disclosed", &TemplateContent::Disclosed),
      json::Member("fields", &TemplateContent::Fields));
};

// Display texts by key: "__title__" (the type's name), "set.<set>" (a
// section's title) and a field's name (its title).
struct TemplateLocalization {
  std::map<std::string, std::string> En;

  static constexpr auto kJSON =
      json::Record<TemplateLocalization>("TemplateLocalization", json::Member("en", &TemplateLocalization::En));
};

inline constexpr char kTemplateTitleKey[] = "__title__";

struct TemplateAttrs {
  std::string UUID;
  std::string Localized;
  std::string Subtitle;
  std::string Hidden;
  std::string Availability;
  TemplateIcons Icons;
  std::vector<TemplateContent> Contents;
  TemplateLocalization Localization;

  static constexpr auto kJSON = json::Record<TemplateAttrs>(
      "TemplateAttrs",
      json::Member("uuid", &TemplateAttrs::UUID),
      json::Member("localized", &TemplateAttrs::Localized),
      json::Member("subtitle", &TemplateAttrs::Subtitle),
      json::Member("hidden", &TemplateAttrs::Hidden),
      json::Member("availability", &TemplateAttrs::Availability),
      json::Member("icons", &TemplateAttrs::Icons),
      json::Member("contents", &TemplateAttrs::Contents),
      json::Member("localization", &TemplateAttrs::Localization));
};

struct Template {
  std::string UUID;  // the "templateUuid" of items of this type
  json::Time CreatedAt;
  json::Time UpdatedAt;
  std::string State;
  std::string SingularName;
  std::string PluralName;
  std::string Icon;
  std::string SourceIcon;
  int64_t ActiveItemCount = 0;
  int64_t Version = 0;
  TemplateAttrs Attrs;

  static constexpr auto kJSON = json::Record<Template>(
      "Template",
      json::Member("uuid", &Template::UUID),
      json::Member("createdAt", &Template::CreatedAt),
      json::Member("updatedAt", &Template::UpdatedAt),
      json::Member("state", &Template::State),
      json::Member("singularName", &Template::SingularName),
      json::Member("pluralName", &Template::PluralName),
      json::Member("icon", &Template::Icon),
      json::Member("sourceIcon", &Template::SourceIcon),
      json::Member("activeItemCount", &Template::ActiveItemCount),
      json::Member("version", &Template::Version),
      json::Member("attrs", &Template::Attrs));
};

// The reply of GET Templates.
struct Templates {
  int64_t Version = 0;
  std::vector<Template> List;

  static constexpr auto kJSON = json::Record<Templates>(
      "Templates",
      json::Member("version", &Templates::Version),
      json::Member("templates", &Templates::List));
};

}  // namespace qz::protocol
