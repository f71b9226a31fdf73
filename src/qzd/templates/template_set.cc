/*
 * Builds a fixed set of item templates in memory and hands out one shared, read-only copy of it.
 * The small field helpers fill Field values, which are grouped into Sections; makeTemplate turns
 * those into a protocol::Template, calling templateField for each form field and gathering the
 * English titles in a separate localization table. buildSet lists the templates, and TemplateSet
 * runs it on the first call and returns the same object afterwards.
 */
#include "qzd/templates/template_set.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qz::qzd::templates {
namespace {

using protocol::Template;
using protocol::TemplateContent;
using protocol::TemplateField;

// When this set was last revised; every template carries it.
constexpr int64_t kRevised = 1767225600;  // 2026-01-01T00:00:00Z
// Stamped on the set and on each template in it. Neither this nor kRevised follows from the
// contents, so an edit to a template below leaves both as they are until they are changed by hand.
constexpr int64_t kSetVersion = 1;

// One field: its name, kind and English title, and how it is typed in.
struct Field {
  // The helpers below fill name, type and title by position, so these three must stay first and in
  // this order; the other members then keep their defaults.
  std::string name;
  std::string type;
  std::string title;
  bool guarded = false;
  bool generate = false;
  bool multiline = false;
  std::vector<std::string> menu;
  std::string keyboard;
};

struct Section {
  std::string set;
  std::string title;
  std::vector<Field> fields;
};

Field text(std::string name, std::string title) { return {std::move(name), "string", std::move(title)}; }
Field secret(std::string name, std::string title) {
  Field f{std::move(name), "concealed", std::move(title)};
  f.guarded = true;
  return f;
}
Field password(std::string name, std::string title) {
  Field f = secret(std::move(name), std::move(title));
  f.generate = true;
  return f;
}
Field number(std::string name, std::string title) {
  Field f = text(std::move(name), std::move(title));
  f.keyboard = "numberPad";
  return f;
}
Field kind(std::string name, std::string type, std::string title) {
  return {std::move(name), std::move(type), std::move(title)};
}
// The choices have no titles of their own: makeTemplate adds no localization entry for them, so
// they go out exactly as written here.
Field menu(std::string name, std::string title, std::vector<std::string> choices) {
  Field f{std::move(name), "menu", std::move(title)};
  f.menu = std::move(choices);
  return f;
}
Field notes(std::string name, std::string title) {
  Field f = text(std::move(name), std::move(title));
  f.multiline = true;
  return f;
}

// Leaves out the title, which makeTemplate stores under the field's name instead. The three flags
// become the text "yes" when set; when clear, the attribute keeps the default of TemplateField and
// no "no" is written.
TemplateField templateField(const Field& f) {
  TemplateField out;
  out.Name = f.name;
  out.Type = f.type;
  out.Menuitems = f.menu;
  out.InputTraits.Keyboard = f.keyboard;
  if (f.guarded) out.Attributes.Guarded = "yes";
  if (f.generate) out.Attributes.Generate = "yes";
  if (f.multiline) out.Attributes.Multiline = "yes";
  return out;
}

// uuid and singular are each needed twice, so they are copied first and moved at their last use;
// neither may be read after that line. subtitle is passed on unchecked: in the card template it
// names a listed field, ccnum, while in the login template username is not among the fields given
// here.
Template makeTemplate(std::string uuid, std::string singular, std::string plural, std::string icon,
                      std::string subtitle, std::initializer_list<Section> sections) {
  Template t;
  t.UUID = uuid;
  // A fixed time instead of the clock, so the set is the same whenever the process starts.
  t.CreatedAt = json::Time(kRevised, 0);
  t.UpdatedAt = json::Time(kRevised, 0);
  t.State = "A";
  t.SingularName = singular;
  t.PluralName = std::move(plural);
  t.Icon = icon + ".png";
  t.SourceIcon = icon + ".svg";
  t.Version = kSetVersion;
  t.Attrs.UUID = std::move(uuid);
  t.Attrs.Localized = "yes";
  t.Attrs.Subtitle = std::move(subtitle);
  t.Attrs.Hidden = "no";
  t.Attrs.Availability = "all";
  t.Attrs.Icons = {icon + ".svg", icon + "-detail.svg"};
  auto& en = t.Attrs.Localization.En;
  en[protocol::kTemplateTitleKey] = std::move(singular);
  for (const Section& s : sections) {
    TemplateContent content;
    content.Set = s.set;
    content.Title = s.title;
    content.Disclosed = "yes";
    // The "set." prefix keeps section titles apart from field titles, which share this table. A
    // section "card" is stored as "set.card" and a field "cvv" as plain "cvv".
    en["set." + s.set] = s.title;
    for (const Field& f : s.fields) {
      content.Fields.push_back(templateField(f));
      // Keyed by field name alone, so names must be unique across all sections of a template; a
      // repeated name would replace the earlier title.
      en[f.name] = f.title;
    }
    t.Attrs.Contents.push_back(std::move(content));
  }
  return t;
}

protocol::Templates buildSet() {
  protocol::Templates set;
  set.Version = kSetVersion;
  // The list keeps the order written here, which is not the order of the identifiers: 001, 005,
  // 003, 002 and so on.
  set.List = {
      makeTemplate("001", "Login", "Logins", "login", "username",
                   {{"sign_in", "Signing in",
                     {text("sign_in_page", "Sign-in page"), kind("totp_code", "totp", "One-time password")}},
                    {"recovery", "Getting back in",
                     {text("security_question", "Security question"), secret("security_answer", "Answer")}}}),
      makeTemplate("005", "Password", "Passwords", "password", "password",
                   {{"details", "Where it is used",
                     {text("used_for", "Used for"), kind("expires", "date", "Expires on")}}}),
      makeTemplate("003", "Secure Note", "Secure Notes", "note", "notesPlain",
                   {{"about", "About this note", {text("topic", "Topic")}}}),
      makeTemplate("002", "Credit Card", "Credit Cards", "card", "ccnum",
                   {{"card", "Card",
                     {text("cardholder", "Name on the card"),
                      menu("type", "Card network", {"Visa", "Mastercard", "American Express", "Discover", "Other"}),
                      number("ccnum", "Card number"), secret("cvv", "Security code"),
                      kind("expiry", "monthYear", "Valid until"), kind("validFrom", "monthYear", "Valid from")}},
                    {"issuer", "Issuer and contact",
                     {text("bank", "Issued by"), kind("phone", "phone", "Phone for lost cards"),
                      kind("website", "url", "Issuer's website"), secret("pin", "PIN")}}}),
      makeTemplate("004", "Identity", "Identities", "identity", "email",
                   {{"person", "Person",
                     {text("firstname", "First name"), text("lastname", "Last name"),
                      kind("birthdate", "date", "Date of birth"), text("occupation", "Occupation")}},
                    {"contact", "Contact",
                     {kind("email", "email", "E-mail address"), kind("cellphone", "phone", "Mobile phone"),
                      kind("address", "address", "Home address")}},
                    {"online", "Online",
                     {text("username", "Username"), kind("homepage", "url", "Home page")}}}),
      makeTemplate("101", "Bank Account", "Bank Accounts", "bank", "accountNo",
                   {{"account", "Account",
                     {text("bankName", "Bank"), text("owner", "Account holder"),
                      menu("accountType", "Kind of account", {"Current", "Savings", "Credit", "Other"}),
                      number("routingNo", "Sort or routing code"), number("accountNo", "Account number"),
                      text("iban", "IBAN"), text("swift", "BIC or SWIFT code"), secret("telephonePin", "Phone PIN")}},
                    {"branch", "Branch",
                     {kind("branchPhone", "phone", "Branch phone"), kind("branchAddress", "address", "Branch address")}}}),
      makeTemplate("100", "Software License", "Software Licenses", "license", "product_version",
                   {{"product", "Product",
                     {text("product_version", "Version"), notes("reg_code", "License key")}},
                    {"customer", "Licensed to",
                     {text("reg_name", "Name"), kind("reg_email", "email", "E-mail address"),
                      text("company", "Company")}},
                    {"publisher", "Publisher",
                     {text("publisher_name", "Publisher"), kind("publisher_website", "url", "Website"),
                      kind("order_date", "date", "Bought on"), text("order_number", "Order number")}}}),
      makeTemplate("006", "Document", "Documents", "document", "fileName",
                   {{"about", "About this document", {text("description", "Description")}}}),
  };
  return set;
}

}  // namespace

const protocol::Templates& TemplateSet() {
  // A function-local static is initialized once even when several threads make the first call
  // together; the others wait until buildSet returns. The reference handed out stays valid until
  // static objects are destroyed at exit.
  static const protocol::Templates set = buildSet();
  return set;
}

}  // namespace qz::qzd::templates
