/*
 * Turns the address the user typed into a base URL, and builds the full URL of each server request
 * from it. New parses the address once and completes a bare account name; the endpoint methods
 * then only choose a row of the endpoint table and the values for it. They all end in at(), which
 * escapes the path segments and puts the base in front. Query values are not escaped there, so a
 * method that takes free text for a query has to escape it first.
 */
#include "qz/client/api/qz_url.h"

#include <vector>

#include "qz/build_settings.h"
#include "qz/protocol/endpoints.h"
#include "qz/url/escape.h"

namespace qz::client::api {
namespace {

// One path segment as sent: percent-escaped, so that text from the user,
// the server or an item (a document ID that another vault member wrote)
// cannot add segments, a query or a fragment. "." and ".." are escaped
// whole, since a URL resolver would step through them. Identifiers are
// sent unchanged.
std::string segment(std::string_view text) {
  // Both results return at once: passed through PathEscape, their percent signs would be escaped
  // again, to "%25".
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  return url::PathEscape(text);
}

// A device without a UUID gives an empty string and no error, so the callers still pass a value in
// the device's position.
std::string deviceShort(const device::QzDevice& device) {
  auto id = device.UUID();
  return id ? id->Short() : "";
}

}  // namespace

// Parsing is the only step that can fail; whether the host exists is not checked here.
Result<QzURL> QzURL::New(std::string_view address) {
  // Only the exact lower-case "http" counts as a scheme the user typed; an
  // account name like "httpteam" is therefore taken as a URL as well.
  std::string text = address.starts_with("http") ? std::string(address)
                                                 : "https://" + std::string(address);
  QZ_ASSIGN_OR_RETURN(url::ParsedURL parsed, url::ParseURL(text));
  // The suffix goes on the parsed host, not on the typed text: for "team/x" the host is "team",
  // and a suffix added to the text would land in the path.
  if (parsed.Host.find('.') == std::string::npos) parsed.Host += build::kDomainSuffix;
  return QzURL(std::move(parsed));
}

// "team.example.com" gives "team". Without a dot, find returns npos and substr takes the whole
// host.
std::string QzURL::Shorthand() const { return url_.Host.substr(0, url_.Host.find('.')); }

// A path or query in the typed address is left out, so at() can append an endpoint's own path
// directly.
std::string QzURL::String() const { return url_.Scheme + "://" + url_.Host; }

std::string QzURL::Lookup(std::string_view email, std::string_view secretKeyFormat,
                          std::string_view secretKeyID, std::string_view userUUID,
                          const device::QzDevice& device) const {
  // The views passed to at() point into this string, so it must live until the call returns.
  std::string deviceSegment = deviceShort(device);
  // An empty user UUID selects the endpoint that has no place for one, instead of sending an empty
  // last segment.
  if (userUUID.empty()) return at(protocol::kLookup, {email, secretKeyFormat, secretKeyID, deviceSegment});
  return at(protocol::kLookupForUser, {email, secretKeyFormat, secretKeyID, deviceSegment, userUUID});
}

std::string QzURL::Device() const { return at(protocol::kDevice); }

std::string QzURL::Reauthorize(const device::QzDevice& device) const {
  return at(protocol::kReauthorize, {deviceShort(device)});
}

std::string QzURL::Auth() const { return at(protocol::kAuth); }

std::string QzURL::Verify() const { return at(protocol::kVerify); }

std::string QzURL::MFA() const { return at(protocol::kMFA); }

std::string QzURL::Duo() const { return at(protocol::kDuo); }

std::string QzURL::CheckDuo() const { return at(protocol::kCheckDuo); }

std::string QzURL::Signout() const { return at(protocol::kSignout); }

std::string QzURL::AccountInfo(std::string_view attrs) const {
  // Without attributes no query value is passed at all. Below, the empty braces stand for the
  // segments, so that attrs is taken as a query value.
  if (attrs.empty()) return at(protocol::kAccountInfo);
  return at(protocol::kAccountInfo, {}, {attrs});
}

std::string QzURL::AccountOverview() const { return at(protocol::kAccountOverview); }

std::string QzURL::KeySets() const { return at(protocol::kKeySets); }

std::string QzURL::GetVaults() const { return at(protocol::kGetVaults); }

std::string QzURL::PostVault() const { return at(protocol::kPostVault); }

std::string QzURL::DeleteVault(std::string_view vaultUUID) const { return at(protocol::kDeleteVault, {vaultUUID}); }

std::string QzURL::Overviews(std::string_view vaultUUID) const { return at(protocol::kOverviews, {vaultUUID}); }

std::string QzURL::Item(std::string_view vaultUUID, std::string_view itemUUID) const {
  return at(protocol::kItem, {vaultUUID, itemUUID});
}

std::string QzURL::UpdateVaultItems(std::string_view vaultUUID, uint32_t contentVersion) const {
  // The number's text is a temporary that lasts to the end of the full expression, long enough for
  // at() to copy it.
  return at(protocol::kUpdateVaultItems, {vaultUUID, std::to_string(contentVersion)});
}

std::string QzURL::Templates(int number) const { return at(protocol::kTemplates, {std::to_string(number)}); }

std::string QzURL::Download(std::string_view vaultUUID, std::string_view itemUUID,
                            std::string_view documentID) const {
  return at(protocol::kDownload, {vaultUUID, itemUUID, documentID});
}

std::string QzURL::Upload() const { return at(protocol::kUpload); }

std::string QzURL::Events(uint32_t eventID, std::string_view direction) const {
  return at(protocol::kEvents, {std::to_string(eventID), direction});
}

std::string QzURL::User(std::string_view userUUID, std::string_view attrs) const {
  if (attrs.empty()) return at(protocol::kUser, {userUUID});
  return at(protocol::kUser, {userUUID}, {attrs});
}

std::string QzURL::Users(std::string_view state, std::string_view type, std::string_view email) const {
  // The three values go in a fixed order, and an empty filter is still passed so that the others
  // keep their positions. The e-mail address is escaped because a character such as "&" would
  // otherwise end its value early; state and type go out as given.
  return at(protocol::kUsers, {}, {state, type, url::QueryEscape(email)});
}

std::string QzURL::Suspend(std::string_view userUUID) const { return at(protocol::kSuspend, {userUUID}); }

std::string QzURL::Reactivate(std::string_view userUUID) const { return at(protocol::kReactivate, {userUUID}); }

std::string QzURL::Person(std::string_view userUUID) const { return at(protocol::kPerson, {userUUID}); }

// One attribute is passed on each call; unlike User and GetVault, there is no form without a
// query.
std::string QzURL::Group(std::string_view groupUUID, protocol::GroupAttrs attrs) const {
  return at(protocol::kGroup, {groupUUID}, {protocol::Name(attrs)});
}

std::string QzURL::CreateGroup() const { return at(protocol::kCreateGroup); }

std::string QzURL::DeleteGroup(std::string_view groupUUID) const { return at(protocol::kDeleteGroup, {groupUUID}); }

std::string QzURL::AddMemberToGroup(std::string_view groupUUID) const {
  return at(protocol::kAddMemberToGroup, {groupUUID});
}

std::string QzURL::RemoveMemberFromGroup(std::string_view groupUUID, std::string_view userUUID) const {
  // Group first, then user. Both are plain string views, so a swapped pair would compile and name
  // the wrong things.
  return at(protocol::kRemoveMemberFromGroup, {groupUUID, userUUID});
}

std::string QzURL::AddUserVaultAccess(std::string_view vaultUUID) const {
  return at(protocol::kAddUserVaultAccess, {vaultUUID});
}

std::string QzURL::RemoveUserVaultAccess(std::string_view vaultUUID, std::string_view userUUID) const {
  return at(protocol::kRemoveUserVaultAccess, {vaultUUID, userUUID});
}

std::string QzURL::GetVault(std::string_view vaultUUID, std::string_view attrs) const {
  if (attrs.empty()) return at(protocol::kGetVault, {vaultUUID});
  return at(protocol::kGetVault, {vaultUUID}, {attrs});
}

std::string QzURL::GetTransferPersonalVault(std::string_view userUUID) const {
  return at(protocol::kGetTransferPersonalVault, {userUUID});
}

std::string QzURL::UserTransferableKeys(std::string_view userUUID) const {
  return at(protocol::kUserTransferableKeys, {userUUID});
}

std::string QzURL::CompleteUserTransfer(std::string_view userUUID) const {
  return at(protocol::kCompleteUserTransfer, {userUUID});
}

// No user is named in this URL, while StartTransfer and CompleteUserTransfer each carry the user's
// UUID in the path.
std::string QzURL::Transfer() const { return at(protocol::kTransfer); }

std::string QzURL::StartTransfer(std::string_view userUUID) const {
  return at(protocol::kStartTransfer, {userUUID});
}

std::string QzURL::at(const protocol::Endpoint& endpoint, std::initializer_list<std::string_view> segments,
                      std::initializer_list<std::string_view> queryValues) const {
  // The segments are read-only views of the callers' text, so the escaped forms need strings of
  // their own.
  std::vector<std::string> escaped(segments.begin(), segments.end());
  for (std::string& text : escaped) text = segment(text);
  // Views are taken only after the loop, since assigning to a string can move its buffer and leave
  // an earlier view dangling. With the segments "v1" and "a/b", they now show "v1" and "a%2Fb",
  // still two segments.
  std::vector<std::string_view> views(escaped.begin(), escaped.end());
  return String() + protocol::Target(endpoint, views, queryValues);
}

}  // namespace qz::client::api
