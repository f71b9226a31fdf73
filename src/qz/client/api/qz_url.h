// The account server's base address, made from the address the user typed,
// and the full URL of every server endpoint, built from the protocol's
// endpoint table. Every path argument is percent-escaped as one segment,
// so identifiers go out unchanged and any other text keeps the path's
// shape; the e-mail address of Users is escaped as a query value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/client/device/qz_device.h"
#include "qz/error.h"
#include "qz/protocol/endpoints.h"
#include "qz/protocol/group.h"
#include "qz/url/parsed_url.h"

namespace qz::client::api {

class QzURL {
 public:
  // An address without its own "http" prefix gets "https://"; a host
  // without a dot gets the service's domain suffix. Fails only when the
  // address does not parse as a URL.
  static Result<QzURL> New(std::string_view address);

  // The first label of the host ("team" of "team.example.com").
  std::string Shorthand() const;
  // "scheme://host", port included; path, query and fragment never are.
  std::string String() const;

  // The parsed address, for the URL's own questions.
  const url::ParsedURL& Parsed() const { return url_; }
  // The decoded path and the query as typed (without "?").
  const std::string& Path() const { return url_.Path; }
  const std::string& RawQuery() const { return url_.RawQuery; }

  // Sign-in, before a session exists.
  std::string Lookup(std::string_view email, std::string_view secretKeyFormat,
                     std::string_view secretKeyID, std::string_view userUUID,
                     const device::QzDevice& device) const;
  std::string Device() const;
  std::string Reauthorize(const device::QzDevice& device) const;
  std::string Auth() const;
  std::string Verify() const;
  std::string MFA() const;
  // Session requests.
  std::string Duo() const;
  std::string CheckDuo() const;
  std::string Signout() const;
  std::string AccountInfo(std::string_view attrs) const;
  std::string AccountOverview() const;
  std::string KeySets() const;
  std::string GetVaults() const;
  std::string PostVault() const;
  std::string DeleteVault(std::string_view vaultUUID) const;
  std::string Overviews(std::string_view vaultUUID) const;
  std::string Item(std::string_view vaultUUID, std::string_view itemUUID) const;
  std::string UpdateVaultItems(std::string_view vaultUUID, uint32_t contentVersion) const;
  std::string Templates(int number) const;
  std::string Download(std::string_view vaultUUID, std::string_view itemUUID,
                       std::string_view documentID) const;
  std::string Upload() const;
  std::string Events(uint32_t eventID, std::string_view direction) const;
  std::string User(std::string_view userUUID, std::string_view attrs) const;
  std::string Users(std::string_view state, std::string_view type, std::string_view email) const;
  // The people endpoints take the user's UUID, the only part of a user they use.
  std::string Suspend(std::string_view userUUID) const;
  std::string Reactivate(std::string_view userUUID) const;
  std::string Person(std::string_view userUUID) const;
  std::string Group(std::string_view groupUUID, protocol::GroupAttrs attrs) const;
  std::string CreateGroup() const;
  std::string DeleteGroup(std::string_view groupUUID) const;
  std::string AddMemberToGroup(std::string_view groupUUID) const;
  std::string RemoveMemberFromGroup(std::string_view groupUUID, std::string_view userUUID) const;
  std::string AddUserVaultAccess(std::string_view vaultUUID) const;
  std::string RemoveUserVaultAccess(std::string_view vaultUUID, std::string_view userUUID) const;
  // Endpoints of the interface that no command calls yet.
  std::string GetVault(std::string_view vaultUUID, std::string_view attrs) const;
  std::string GetTransferPersonalVault(std::string_view userUUID) const;
  std::string UserTransferableKeys(std::string_view userUUID) const;
  std::string CompleteUserTransfer(std::string_view userUUID) const;
  std::string Transfer() const;
  std::string StartTransfer(std::string_view userUUID) const;

 private:
  explicit QzURL(url::ParsedURL url) : url_(std::move(url)) {}

  // The base URL and the endpoint's target.
  std::string at(const protocol::Endpoint& endpoint, std::initializer_list<std::string_view> segments = {},
                 std::initializer_list<std::string_view> queryValues = {}) const;

  url::ParsedURL url_;
};

}  // namespace qz::client::api
