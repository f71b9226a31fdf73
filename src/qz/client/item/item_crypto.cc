/*
 * Converts between an item's encrypted fields and JSON. Reading decrypts first and then parses,
 * replacing parser errors with fixed messages; the typed overview is built on the generic one.
 * Writing serialises first and then encrypts, and details pass through a normalising step so that
 * both accepted input forms are stored alike.
 */
#include "qz/client/item/item_crypto.h"

#include "qz/base64/base64.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::client::item {
namespace {

// The plaintext as JSON; a parse error says which part failed, not what it held.
Result<nlohmann::json> parsePlaintext(std::string_view plaintext, const char* notJson) {
  auto value = json::Parse(plaintext);
  if (!value) return Fail(notJson);
  return value;
}

// Both branches of NormalizedDetails end here, so the same JSON gives the same text whether it
// came plain or encoded.
std::string generic(const nlohmann::json& value) {
  json::Writer w;
  w.Generic(value);
  return w.Take();
}

}  // namespace

Result<DecOverview> DecryptOverview(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(auto value, DecryptOverviewMap(item, vaultKey));
  return json::Read<DecOverview>(value);
}

Result<nlohmann::json> DecryptOverviewMap(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, vaultKey.Decrypt(item.EncOverview));
  QZ_ASSIGN_OR_RETURN(auto value, parsePlaintext(plaintext, "The item's overview is not valid JSON"));
  // Valid JSON such as a list or a number is refused here, so callers can rely on getting an
  // object.
  if (!value.is_object()) return Fail("The item's overview is not a JSON object");
  return value;
}

Result<Bytes> DecryptDetails(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  if (!item.EncDetails) return Fail("The item came without its details");
  return vaultKey.Decrypt(*item.EncDetails);
}

Result<nlohmann::json> DecryptDetailsJson(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, DecryptDetails(item, vaultKey));
  return parsePlaintext(plaintext, "The item's details are not valid JSON");
}

Status SetOverview(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, const DecOverview& overview) {
  QZ_ASSIGN_OR_RETURN(item.EncOverview, vaultKey.Encrypt(json::Encode(overview)));
  return {};
}

Result<std::string> NormalizedDetails(std::string_view given) {
  // JSON is tried first, and the order matters for text that is valid as both: "1234" is kept as a
  // number, not decoded. "e30" is not JSON, so it is decoded, giving {}.
  if (auto value = json::Parse(given)) return generic(*value);
  QZ_ASSIGN_OR_RETURN(Bytes decoded, base64::RawURLDecode(given));
  auto value = json::Parse(decoded);
  if (!value) return Fail("Item details are neither JSON nor base64url-encoded JSON");
  return generic(*value);
}

Status SetDetails(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, std::string_view given) {
  // Normalising comes before encryption, so unreadable input returns before the item's field is
  // touched.
  QZ_ASSIGN_OR_RETURN(std::string details, NormalizedDetails(given));
  QZ_ASSIGN_OR_RETURN(item.EncDetails, vaultKey.Encrypt(details));
  return {};
}

}  // namespace qz::client::item
