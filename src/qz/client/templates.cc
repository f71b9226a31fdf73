/*
 * Matches item types by name, builds blank items from the server's templates and reads fields out
 * of encrypted ones. TemplateWithName and QzItemFromTemplateName go through the map of ItemTypes,
 * from lower-cased name to template UUID, so the case of a type name does not matter. QzItem holds
 * one of several bodies and reaches their shared sections through custom(). For reading,
 * GetItemFields flattens an item into a list of named values, which FieldNamed then searches in
 * order.
 */
#include "qz/client/templates.h"

#include <initializer_list>

#include "qz/unicode/case_folding.h"
#include "qz/unicode/case_mapping.h"

namespace qz::client {
namespace {

std::string textOf(const std::map<std::string, std::string>& en, const std::string& key) {
  auto found = en.find(key);
  return found == en.end() ? "" : found->second;
}

// The name must be given in lower case, as ItemTypes writes its keys; a name with no template
// matches nothing.
bool isMapped(const std::map<std::string, std::string>& itemTypes, const char* name, std::string_view uuid) {
  auto found = itemTypes.find(name);
  return found != itemTypes.end() && found->second == uuid;
}

// What a search by name reads of any of the three bodies.
struct fieldsOfBody {
  std::vector<LoginField> Fields;
  std::string Password;
  std::vector<QzSection> Sections;

  static constexpr auto kJSON = json::Record<fieldsOfBody>(
      "fieldsOfBody",
      json::Member("fields", &fieldsOfBody::Fields),
      json::Member("password", &fieldsOfBody::Password),
      json::Member("sections", &fieldsOfBody::Sections));
};

NamedField namedField(std::initializer_list<std::string_view> names, std::string value) {
  NamedField field{{}, std::move(value)};
  // Empty names are left out; otherwise a search for an empty name would hit a field that merely
  // lacks one.
  for (std::string_view name : names)
    if (!name.empty()) field.Names.emplace_back(name);
  return field;
}

}  // namespace

Result<protocol::Templates> GetTemplates(API& api) {
  return api.Call<protocol::Templates>(protocol::kTemplates, {"0"});
}

std::string TemplateName(const protocol::Template& t) {
  const auto& en = t.Attrs.Localization.En;
  auto title = en.find(protocol::kTemplateTitleKey);
  if (title != en.end() && !title->second.empty()) return title->second;
  return t.SingularName;
}

std::map<std::string, std::string> ItemTypes(const protocol::Templates& templates) {
  std::map<std::string, std::string> types;
  // When two templates share a name, the later one in the list keeps it.
  for (const auto& t : templates.List) types.insert_or_assign(unicode::ToLower(TemplateName(t)), t.UUID);
  return types;
}

const protocol::Template* TemplateWithName(const protocol::Templates& templates, std::string_view typeName) {
  const auto types = ItemTypes(templates);
  auto found = types.find(unicode::ToLower(typeName));
  if (found == types.end()) return nullptr;
  // The result points into templates, so it is valid only while that list lives unchanged.
  for (const auto& t : templates.List)
    if (t.UUID == found->second) return &t;
  return nullptr;
}

Result<DecOverview> ConstructItemOverview(std::string_view typeName, std::string_view title, std::string_view url,
                                          std::string_view tags) {
  DecOverview overview;
  if (!url.empty()) {
    if (!unicode::EqualFold(typeName, "login") && !unicode::EqualFold(typeName, "password"))
      return Fail("Optional flag --url only allowed for Login and Password item types");
    overview.URLs.push_back({"", std::string(url)});
    overview.URL = url;
  }
  if (!tags.empty()) {
    for (size_t start = 0;;) {
      size_t comma = tags.find(',', start);
      // Tags are neither trimmed nor filtered: "a,,b" gives "a", "" and "b", and "a," ends with an
      // empty tag.
      overview.Tags.emplace_back(tags.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  overview.Title = title.empty() ? "Untitled " + unicode::Title(typeName) : std::string(title);
  return overview;
}

bool QzField::IsTOTP() const {
  // The underscore is required: "totp_1" counts, "TOTP" does not.
  const std::string name = unicode::ToUpper(N);
  return name.size() >= 5 && name.starts_with("TOTP_");
}

std::string CustomItem::GetTOTP() const {
  for (const auto& section : Sections)
    for (const auto& field : section.Fields)
      if (field.IsTOTP()) return field.V;
  return "";
}

CustomItem& QzItem::custom() {
  // The explicit return type gives std::visit the single result type it needs; a new body type has
  // to bind to CustomItem& too.
  return std::visit([](auto& body) -> CustomItem& { return body; }, body_);
}
const CustomItem& QzItem::custom() const {
  return std::visit([](const auto& body) -> const CustomItem& { return body; }, body_);
}

void QzItem::AddSection(QzSection section) { custom().AddSection(std::move(section)); }
std::string QzItem::GetTOTP() const { return custom().GetTOTP(); }

void QzItem::WriteJSON(json::Writer& w) const {
  // Visits the actual body: through custom() the writer would be handed a plain CustomItem instead
  // of the type held.
  std::visit([&](const auto& body) { w.Value(body); }, body_);
}

QzItem QzItemFromTemplateUUID(std::string_view templateUUID, const std::map<std::string, std::string>& itemTypes) {
  if (isMapped(itemTypes, "login", templateUUID)) {
    LoginItem login;
    login.Fields = {{"", "username", "T", "username"}, {"", "password", "P", "password"}};
    return QzItem(std::move(login));
  }
  if (isMapped(itemTypes, "password", templateUUID)) return QzItem(PasswordItem{});
  return QzItem(CustomItem{});
}

std::optional<QzItem> QzItemFromTemplateName(const protocol::Templates& templates, std::string_view typeName) {
  const protocol::Template* t = TemplateWithName(templates, typeName);
  if (!t) return std::nullopt;
  // The UUID is turned back into a kind of body: "LOGIN" finds the template named "login", whose
  // UUID then selects a LoginItem.
  QzItem item = QzItemFromTemplateUUID(t->UUID, ItemTypes(templates));
  const auto& en = t->Attrs.Localization.En;
  for (const auto& content : t->Attrs.Contents) {
    // Section texts are looked up with a "set." prefix, field texts by the bare field name; a
    // missing text is left empty.
    QzSection section{textOf(en, "set." + content.Set), content.Set, {}};
    for (const auto& field : content.Fields)
      section.Fields.push_back({field.Type, field.Name, "", textOf(en, field.Name), {}});
    item.AddSection(std::move(section));
  }
  return item;
}

Result<CustomItem> GetQzItem(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(auto details, DecryptDetailsJSON(item, vaultKey));
  if (!details.is_object()) return Fail("The item's details are not a JSON object");
  auto body = json::Read<CustomItem>(details);
  // The reader's message names the member it stopped at, and a member of a
  // field's "a" by its key: the item's own data, which may be a secret.
  if (!body) return Fail("The item's details do not have the form of an item");
  return body;
}

Result<std::vector<NamedField>> GetItemFields(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(auto details, DecryptDetailsJSON(item, vaultKey));
  if (!details.is_object()) return Fail("The item's details are not a JSON object");
  auto body = json::Read<fieldsOfBody>(details);
  // As in GetQzItem: the reader's message may quote the item's own data.
  if (!body) return Fail("The item's details do not have the form of an item");
  std::vector<NamedField> fields;
  // The order of the list decides between equal names, since FieldNamed takes the first match:
  // top-level fields, then the password, then sections.
  for (auto& field : body->Fields) fields.push_back(namedField({field.Designation, field.Name}, std::move(field.Value)));
  // An absent password and an empty one would look the same in body, so the JSON itself is asked;
  // an empty one is still listed.
  if (details.contains("password")) fields.push_back(namedField({"password"}, std::move(body->Password)));
  for (auto& section : body->Sections)
    for (auto& field : section.Fields) fields.push_back(namedField({field.N, field.T}, std::move(field.V)));
  return fields;
}

// The pointer refers into fields and dangles once the vector is gone or reallocated; no match
// gives nullptr.
const NamedField* FieldNamed(const std::vector<NamedField>& fields, std::string_view name) {
  for (const auto& field : fields)
    for (const auto& candidate : field.Names)
      if (unicode::EqualFold(candidate, name)) return &field;
  return nullptr;
}

}  // namespace qz::client
