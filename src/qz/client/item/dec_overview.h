// An item's overview as the client decrypts it: enough to list and find
// the item (title, additional information, web addresses, tags).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/symmetric_key.h"
#include "qz/json/record.h"

namespace qz::client::item {

// A web address with its label.
struct URL {
  std::string L;  // the label
  std::string U;  // the address

  static constexpr auto kJson =
      json::Record<URL>("URL", json::Member("l", &URL::L), json::Member("u", &URL::U));
};

// The file that holds an item's icon.
struct VaultItemIconsDetails {
  std::string FileID;
  std::string Nonce;
  crypto::SymmetricKey EncryptionKey;
  std::optional<crypto::SymmetricKey> SigningKey;

  static constexpr auto kJson = json::Record<VaultItemIconsDetails>(
      "VaultItemIconsDetails",
      json::Member("fileId", &VaultItemIconsDetails::FileID),
      json::Member("nonce", &VaultItemIconsDetails::Nonce),
      json::Member("encryptionKey", &VaultItemIconsDetails::EncryptionKey),
      json::Member("signingKey", &VaultItemIconsDetails::SigningKey, json::kOmitEmpty));
};

struct VaultItemIcons {
  std::optional<VaultItemIconsDetails> Details;

  static constexpr auto kJson = json::Record<VaultItemIcons>(
      "VaultItemIcons", json::Member("details", &VaultItemIcons::Details, json::kOmitEmpty));
};

struct DecOverview {
  std::string Title;
  std::optional<VaultItemIcons> Icons;
  std::string Ainfo;  // additional information, one line
  std::string URL;    // the main address; searches do not look at it
  std::vector<item::URL> URLs;
  std::vector<std::string> Tags;
  std::string Scope;
  double PS = 0;           // carried unread
  std::string ZvUserUuid;  // carried unread

  // Whether the query finds this item: its title, or "ainfo@title",
  // under Unicode simple case folding; or, for any of its URLs, the
  // address's registrable domain, or "ainfo@domain", exactly.
  bool Match(std::string_view query) const;

  static constexpr auto kJson = json::Record<DecOverview>(
      "DecOverview",
      json::Member("title", &DecOverview::Title),
      json::Member("icons", &DecOverview::Icons, json::kOmitEmpty),
      json::Member("ainfo", &DecOverview::Ainfo),
      json::Member("url", &DecOverview::URL, json::kOmitEmpty),
      json::Member("URLs", &DecOverview::URLs, json::kOmitEmpty),
      json::Member("tags", &DecOverview::Tags, json::kOmitEmpty),
      json::Member("scope", &DecOverview::Scope, json::kOmitEmpty),
      json::Member("ps", &DecOverview::PS, json::kOmitEmpty),
      json::Member("zvUserUUID", &DecOverview::ZvUserUuid, json::kOmitEmpty));
};

}  // namespace qz::client::item
