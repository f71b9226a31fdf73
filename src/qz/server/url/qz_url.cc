/*
 * Builds the addresses of the server's endpoints from one parsed base URL. New completes and
 * parses the typed address, and the endpoint methods append a path to String(), which has only
 * scheme and host, so a path or query in the typed address is dropped. E-mail addresses are
 * escaped on the way in; the other text arguments are inserted as given.
 */
#include "qz/server/url/qz_url.h"

#include "qz/build_settings.h"
#include "qz/server/url/escape.h"

namespace qz::server::url {
namespace {

// The views may point to temporaries such as String() or PathEscape(email). These live until the
// end of the full expression that calls cat, and the result is a copy, so nothing dangles.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

std::string deviceShort(const device::QzDevice& device) {
  auto id = device.UUID();
  // Without a UUID the path segment stays but is empty, so Reauthorize ends in
  // "/api/v1/device//reauthorize".
  return id ? id->Short() : "";
}

}  // namespace

Result<QzURL> QzURL::New(std::string_view address) {
  // Only the exact lower-case "http" counts as a scheme the user typed; an
  // account name like "httpteam" is therefore taken as a URL as well.
  std::string text = address.starts_with("http") ? std::string(address)
                                                 : "https://" + std::string(address);
  QZ_ASSIGN_OR_RETURN(ParsedURL parsed, ParseURL(text));
  // The test runs on the parsed host, not on the typed text, so that a dot in a path, as in
  // "team/a.b", does not make the host look complete. A host with a dot, such as "team.b.c", is
  // kept.
  if (parsed.Host.find('.') == std::string::npos) parsed.Host += build::kDomainSuffix;
  return QzURL(std::move(parsed));
}

// The host up to its first dot, so "team.b.c" gives "team". Without a dot, find returns npos and
// substr keeps the whole host.
std::string QzURL::Shorthand() const { return url_.Host.substr(0, url_.Host.find('.')); }

// A port is part of Host and therefore stays in.
std::string QzURL::String() const { return url_.Scheme + "://" + url_.Host; }

// Cuts at the first colon and lowers ASCII letters only, independent of the locale: "Team.B:8443"
// gives "team.b".
std::string QzURL::LowerHostWithoutPort() const {
  std::string host = url_.Host.substr(0, url_.Host.find(':'));
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return host;
}

std::string QzURL::Lookup(std::string_view email, std::string_view secretKeyFormat,
                          std::string_view secretKeyID, std::string_view userUUID,
                          const device::QzDevice& device) const {
  // The e-mail address is free text and is escaped so that it remains one path segment. The order
  // of the segments is fixed, with the optional user ID last.
  std::string out = cat({String(), "/api/v2/auth/", PathEscape(email), "/", secretKeyFormat, "/",
                         secretKeyID, "/", deviceShort(device)});
  // The slash is added together with the ID, so an empty ID leaves no trailing slash.
  if (!userUUID.empty()) out += cat({"/", userUUID});
  return out;
}

std::string QzURL::Device() const { return String() + "/api/v1/device"; }

std::string QzURL::Reauthorize(const device::QzDevice& device) const {
  return cat({String(), "/api/v1/device/", deviceShort(device), "/reauthorize"});
}

std::string QzURL::Auth() const { return String() + "/api/v1/auth"; }

std::string QzURL::Verify() const { return String() + "/api/v2/auth/verify"; }

std::string QzURL::MFA() const { return String() + "/api/v1/auth/mfa"; }

std::string QzURL::Duo() const { return String() + "/api/v1/auth/duo"; }

std::string QzURL::CheckDuo() const { return String() + "/api/v1/auth/duo/check"; }

std::string QzURL::Signout() const { return String() + "/api/v1/session/signout"; }

std::string QzURL::AccountInfo(std::string_view attrs) const {
  // Without attributes the query is left out altogether instead of being sent as an empty
  // "attrs=".
  if (attrs.empty()) return String() + "/api/v1/account";
  return cat({String(), "/api/v1/account?attrs=", attrs});
}

std::string QzURL::AccountOverview() const { return String() + "/api/v1/overview"; }

std::string QzURL::KeySets() const { return String() + "/api/v1/account/keysets"; }

std::string QzURL::GetVaults() const { return String() + "/api/v1/vaults"; }

std::string QzURL::PostVault() const { return String() + "/api/v1/vault"; }

std::string QzURL::DeleteVault(std::string_view vaultUUID) const {
  return cat({String(), "/api/v1/vault/", vaultUUID});
}

std::string QzURL::Overviews(std::string_view vaultUUID) const {
  return cat({String(), "/api/v1/vault/", vaultUUID, "/items/overviews"});
}

std::string QzURL::Item(std::string_view vaultUUID, std::string_view itemUUID) const {
  return cat({String(), "/api/v1/vault/", vaultUUID, "/item/", itemUUID});
}

// The content version is a decimal path segment of its own: vault "v" at version 12 gives
// "/api/v2/vault/v/12/items".
std::string QzURL::UpdateVaultItems(std::string_view vaultUUID, uint32_t contentVersion) const {
  return cat({String(), "/api/v2/vault/", vaultUUID, "/", std::to_string(contentVersion), "/items"});
}

std::string QzURL::Templates(int number) const {
  return cat({String(), "/api/v1/templates/", std::to_string(number)});
}

// The order is vault, item, document. All three are string views, so swapped arguments would still
// compile and give a wrong address.
std::string QzURL::Download(std::string_view vaultUUID, std::string_view itemUUID,
                            std::string_view documentID) const {
  return cat({String(), "/api/v2/file/", vaultUUID, "/", itemUUID, "/", documentID});
}

std::string QzURL::Upload() const { return String() + "/api/v2/file"; }

// The event ID is written in decimal before the direction: 7 and "x" give
// "/api/v1/auditevents/7/x".
std::string QzURL::Events(uint32_t eventID, std::string_view direction) const {
  return cat({String(), "/api/v1/auditevents/", std::to_string(eventID), "/", direction});
}

std::string QzURL::User(std::string_view userUUID, std::string_view attrs) const {
  if (attrs.empty()) return cat({String(), "/api/v1/user/", userUUID});
  return cat({String(), "/api/v1/user/", userUUID, "?attrs=", attrs});
}

std::string QzURL::Users(std::string_view state, std::string_view type,
                         std::string_view email) const {
  // The three filters are always present, so an empty one is sent as "state=" and not dropped. The
  // address needs query escaping here, because a raw "&" would start a new parameter and a raw "+"
  // is commonly read as a space.
  return cat({String(), "/api/v1/users?state=", state, "&type=", type, "&email=", QueryEscape(email)});
}

std::string QzURL::Suspend(std::string_view userUUID) const {
  return cat({String(), "/api/v1/people/suspend/", userUUID});
}

std::string QzURL::Reactivate(std::string_view userUUID) const {
  return cat({String(), "/api/v1/people/reactivate/", userUUID});
}

std::string QzURL::Person(std::string_view userUUID) const {
  return cat({String(), "/api/v1/people/", userUUID});
}

std::string QzURL::Group(std::string_view groupUUID, GroupAttrs attrs) const {
  // The url:: qualifier is needed: inside the class, plain String finds the member without
  // parameters, which hides the free function.
  return cat({String(), "/api/v1/group/", groupUUID, "?attrs=", url::String(attrs)});
}

std::string QzURL::CreateGroup() const { return String() + "/api/v1/group"; }

std::string QzURL::DeleteGroup(std::string_view groupUUID) const {
  return cat({String(), "/api/v1/group/", groupUUID});
}

std::string QzURL::AddMemberToGroup(std::string_view groupUUID) const {
  return cat({String(), "/api/v1/group/", groupUUID, "/membership"});
}

std::string QzURL::RemoveMemberFromGroup(std::string_view groupUUID,
                                         std::string_view userUUID) const {
  return cat({String(), "/api/v1/group/", groupUUID, "/person/", userUUID});
}

std::string QzURL::AddUserVaultAccess(std::string_view vaultUUID) const {
  return cat({String(), "/api/v1/vault/", vaultUUID, "/vaultaccess"});
}

std::string QzURL::RemoveUserVaultAccess(std::string_view vaultUUID,
                                         std::string_view userUUID) const {
  return cat({String(), "/api/v1/vault/", vaultUUID, "/person/", userUUID});
}

// Reading a vault uses version 2 of the path, while DeleteVault uses version 1. The query is added
// only when there are attributes.
std::string QzURL::GetVault(std::string_view vaultUUID, std::string_view attrs) const {
  std::string out = cat({String(), "/api/v2/vault/", vaultUUID});
  if (!attrs.empty()) out += cat({"?attrs=", attrs});
  return out;
}

// The per-user transfer addresses share the "/api/v1/transfer/user/" prefix and the ID, and differ
// only in the last segment. Transfer is the same path without a user.
std::string QzURL::GetTransferPersonalVault(std::string_view userUUID) const {
  return cat({String(), "/api/v1/transfer/user/", userUUID, "/personalvault"});
}

std::string QzURL::UserTransferableKeys(std::string_view userUUID) const {
  return cat({String(), "/api/v1/transfer/user/", userUUID, "/keys"});
}

std::string QzURL::CompleteUserTransfer(std::string_view userUUID) const {
  return cat({String(), "/api/v1/transfer/user/", userUUID, "/complete"});
}

std::string QzURL::Transfer() const { return String() + "/api/v1/transfer/user"; }

std::string QzURL::StartTransfer(std::string_view userUUID) const {
  return cat({String(), "/api/v1/transfer/user/", userUUID, "/start"});
}

}  // namespace qz::server::url
