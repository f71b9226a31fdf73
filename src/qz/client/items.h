// Items as the client works with them: the decrypted overview (enough to
// list and find an item), opening and sealing an item's two encrypted
// parts with its vault's key, and the item endpoints: one item with its
// details, a vault's overviews, and new or changed items sent to a vault
// with their file references signed. Errors about decrypted text never
// quote it, since it may hold secrets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/client/api.h"
#include "qz/client/vaults.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/protocol/file_reference.h"
#include "qz/protocol/vault_item.h"

namespace qz::client {

// A web address with its label.
struct ItemURL {
  std::string L;  // the label
  std::string U;  // the address

  static constexpr auto kJSON =
      json::Record<ItemURL>("URL", json::Member("l", &ItemURL::L), json::Member("u", &ItemURL::U));
};

// The file that holds an item's icon.
struct VaultItemIconsDetails {
  std::string FileID;
  std::string Nonce;
  crypto::SymmetricKey EncryptionKey;
  std::optional<crypto::SymmetricKey> SigningKey;

  static constexpr auto kJSON = json::Record<VaultItemIconsDetails>(
      "VaultItemIconsDetails",
      json::Member("fileId", &VaultItemIconsDetails::FileID),
      json::Member("nonce", &VaultItemIconsDetails::Nonce),
      json::Member("encryptionKey", &VaultItemIconsDetails::EncryptionKey),
      json::Member("signingKey", &VaultItemIconsDetails::SigningKey, json::kOmitEmpty));
};

struct VaultItemIcons {
  std::optional<VaultItemIconsDetails> Details;

  static constexpr auto kJSON = json::Record<VaultItemIcons>(
      "VaultItemIcons", json::Member("details", &VaultItemIcons::Details, json::kOmitEmpty));
};

struct DecOverview {
  std::string Title;
  std::optional<VaultItemIcons> Icons;
  std::string Ainfo;  // additional information, one line
  std::string URL;    // the main address; searches do not look at it
  std::vector<ItemURL> URLs;
  std::vector<std::string> Tags;
  std::string Scope;
  double PS = 0;           // carried unread
  std::string ZvUserUuid;  // carried unread

  // Whether the query finds this item: its title, or "ainfo@title",
  // under Unicode simple case folding; or, for any of its URLs, the
  // address's registrable domain, or "ainfo@domain", exactly.
  bool Match(std::string_view query) const;

  static constexpr auto kJSON = json::Record<DecOverview>(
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

// The overview as a record, and as a generic JSON object.
Result<DecOverview> DecryptOverview(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);
Result<nlohmann::json> DecryptOverviewMap(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);
// The details' plaintext; an item listed without details has none.
Result<Bytes> DecryptDetails(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);
// The details read as generic JSON.
Result<nlohmann::json> DecryptDetailsJSON(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);

// Writes the overview as JSON and encrypts it into "encOverview".
Status SetOverview(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, const DecOverview& overview);

// Details given as JSON, or as base64url text (padded or not) of JSON,
// rewritten as compact generic JSON: object keys sorted bytewise, numbers
// as doubles. What is stored is this text, not the text given.
Result<std::string> NormalizedDetails(std::string_view given);
// NormalizedDetails, encrypted into "encDetails". The item is unchanged
// when the details do not read.
Status SetDetails(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, std::string_view given);

// GET Item: the item with its details.
Result<protocol::VaultItemResponse> GetItemFromVault(API& api, std::string_view vaultUUID, std::string_view itemUUID);

// GET Overviews: every item of one vault without details, in one batch
// ("batchComplete" is not acted on).
Result<protocol::VaultItemsResponse> GetVaultOverviews(API& api, std::string_view vaultUUID);

// PATCH UpdateVaultItems: the items as a JSON list encrypted with the
// session's key, for the vault at the content version the client holds.
// Items the server refuses come back in "failedItems", not as an error.
Result<protocol::UpdateVaultItemsResponse> SendVaultItems(API& api, std::string_view vaultUUID, uint32_t contentVersion,
                                                          const std::vector<protocol::VaultItem>& items);

// A new item under a new UUID with the template, the overview and the
// details (JSON, or base64url text of JSON; stored normalised), created and
// updated at the context's now. Per-item refusals come back in the reply's "failedItems".
Result<protocol::UpdateVaultItemsResponse> CreateVaultItem(API& api, const DecryptedVault& vault,
                                                           std::string_view templateUUID, const DecOverview& overview,
                                                           std::string_view details);

// Sends the item as held (overview, details and version), updated now and
// with its file references signed afresh.
Result<protocol::UpdateVaultItemsResponse> UpdateVaultItem(API& api, const DecryptedVault& vault,
                                                           protocol::VaultItem item);

// The references the item's files need: its icon's file when the overview
// names one with a signing key, and, for a document, the document's file
// when the details name one with a signing key. Each is signed for the
// item's UUID and version.
Result<std::vector<protocol::FileReference>> FileReferencesForItem(const protocol::VaultItem& item,
                                                                   const crypto::SymmetricKey& vaultKey);

// The error for a reply that refused an item: the server's code with the
// message for it.
Error FailedItemError(const protocol::UpdateVaultItemsResponse& reply);

}  // namespace qz::client
