// Item templates: the set the account server offers, the item type a
// user names, and what a new item is made of: its overview, from what the
// user gave on the command line, and the bodies that an item's details
// hold, built empty from a template for the user to fill in (a login, with
// its username and password fields, a password, or any other type; each
// has a note and sections of fields).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qz/client/api.h"
#include "qz/client/items.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/protocol/templates.h"
#include "qz/protocol/vault_item.h"

namespace qz::client {

// GET Templates for template version 0: the whole set.
Result<protocol::Templates> GetTemplates(API& api);

// The template's display name: its English title, else its singular name.
std::string TemplateName(const protocol::Template& t);

// Lower-cased display names mapped to template UUIDs; of two templates
// whose names differ only in case, the later one in the list wins.
std::map<std::string, std::string> ItemTypes(const protocol::Templates& templates);

// The template of the type name, matched without regard to case through
// ItemTypes; null when there is none. Points into `templates`.
const protocol::Template* TemplateWithName(const protocol::Templates& templates, std::string_view typeName);

// A web address is allowed only for logins and passwords (the type name
// compared under Unicode simple case folding); it becomes the overview's
// "url" and its one "URLs" entry, without a label. The tags text is split
// at every comma, nothing trimmed and empty tags kept. Without a title the
// item is "Untitled " and the type name in title case.
Result<DecOverview> ConstructItemOverview(std::string_view typeName, std::string_view title, std::string_view url,
                                          std::string_view tags);

struct QzField {
  std::string K;  // the field kind: the template field's type
  std::string N;  // its name
  std::string V;  // its value
  std::string T;  // its title
  std::map<std::string, std::string> A;

  // Whether the name, upper-cased, is "TOTP_" and at least one more character.
  bool IsTOTP() const;

  static constexpr auto kJSON = json::Record<QzField>(
      "QzField",
      json::Member("k", &QzField::K),
      json::Member("n", &QzField::N),
      json::Member("v", &QzField::V),
      json::Member("t", &QzField::T),
      json::Member("a", &QzField::A, json::kOmitEmpty));
};

struct QzSection {
  std::string Title;
  std::string Name;
  std::vector<QzField> Fields;

  static constexpr auto kJSON = json::Record<QzSection>(
      "QzSection",
      json::Member("title", &QzSection::Title),
      json::Member("name", &QzSection::Name),
      json::Member("fields", &QzSection::Fields));
};

// The body of every type that is neither a login nor a password.
struct CustomItem {
  std::string NotesPlain;
  std::vector<QzSection> Sections;

  void AddSection(QzSection section) { Sections.push_back(std::move(section)); }
  // The value of the first one-time-password field, sections and fields in
  // order; empty when there is none.
  std::string GetTOTP() const;

  static constexpr auto kJSON = json::Record<CustomItem>(
      "CustomItem",
      json::Member("notesPlain", &CustomItem::NotesPlain),
      json::Member("sections", &CustomItem::Sections));
};

struct PasswordHistory {
  std::string Value;
  int64_t Time = 0;

  static constexpr auto kJSON = json::Record<PasswordHistory>(
      "passwordHistory",
      json::Member("value", &PasswordHistory::Value),
      json::Member("time", &PasswordHistory::Time));
};

struct LoginField {
  std::string Value;
  std::string Name;
  std::string Type;
  std::string Designation;

  static constexpr auto kJSON = json::Record<LoginField>(
      "loginField",
      json::Member("value", &LoginField::Value),
      json::Member("name", &LoginField::Name),
      json::Member("type", &LoginField::Type),
      json::Member("designation", &LoginField::Designation));
};

struct LoginItem : CustomItem {
  std::vector<PasswordHistory> PasswordHistoryList;
  std::vector<LoginField> Fields;

  static constexpr auto kJSON = json::Record<LoginItem>(
      "LoginItem",
      json::Base<CustomItem>(),
      json::Member("passwordHistory", &LoginItem::PasswordHistoryList),
      json::Member("fields", &LoginItem::Fields));
};

struct PasswordItem : CustomItem {
  std::vector<PasswordHistory> PasswordHistoryList;
  std::string Password;

  static constexpr auto kJSON = json::Record<PasswordItem>(
      "PasswordItem",
      json::Base<CustomItem>(),
      json::Member("passwordHistory", &PasswordItem::PasswordHistoryList),
      json::Member("password", &PasswordItem::Password));
};

// One of the three bodies.
class QzItem {
 public:
  explicit QzItem(std::variant<CustomItem, LoginItem, PasswordItem> body) : body_(std::move(body)) {}

  void AddSection(QzSection section);
  std::string GetTOTP() const;
  void WriteJSON(json::Writer& w) const;

 private:
  CustomItem& custom();
  const CustomItem& custom() const;

  std::variant<CustomItem, LoginItem, PasswordItem> body_;
};

// The empty body of the template: a login item with empty username and
// password fields when the UUID is the one mapped to "login" in the item
// types, an empty password item for "password", else an empty custom item.
QzItem QzItemFromTemplateUUID(std::string_view templateUUID, const std::map<std::string, std::string>& itemTypes);

// The skeleton of the named type: its empty body with one empty section
// per section of the template, titles in English; none for an unknown type.
std::optional<QzItem> QzItemFromTemplateName(const protocol::Templates& templates, std::string_view typeName);

// The item's details read as a custom item (other members are ignored).
Result<CustomItem> GetQzItem(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);

// One field of an item as a search by name sees it: the names it answers
// to, most telling first, and its value.
struct NamedField {
  std::vector<std::string> Names;
  std::string Value;
};

// The item's fields in the order a search by name walks them, as the
// search for the one-time password walks the sections: first the top-level
// ones (a login's fields, by designation and name; a password item's
// password, as "password"), then the sections' fields in order (by name and
// title). Names that are empty are left out.
Result<std::vector<NamedField>> GetItemFields(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);

// The first field that answers to `name` under Unicode simple case folding;
// null when none does. Points into `fields`.
const NamedField* FieldNamed(const std::vector<NamedField>& fields, std::string_view name);

}  // namespace qz::client
