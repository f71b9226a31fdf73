// Every record qz reads from a server's reply, and from the encrypted parts
// of items, vaults, key sets and sessions once decrypted, and how it reads a
// reply as an error. The first byte chooses the reader; the rest is the
// reply's text. A record that reads must write and read back as itself.
#include <functional>

#include "fuzz/fuzz_input.h"
#include "qz/client/api.h"
#include "qz/client/documents.h"
#include "qz/client/items.h"
#include "qz/client/templates.h"
#include "qz/client/vaults.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/account_info.h"
#include "qz/protocol/audit_event.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/group.h"
#include "qz/protocol/key_set.h"
#include "qz/protocol/templates.h"
#include "qz/protocol/update_response.h"
#include "qz/protocol/user.h"
#include "qz/protocol/vault.h"
#include "qz/protocol/vault_item.h"

namespace {

using namespace qz;

// Reads the reply as qz does; what reads must survive a write and a read.
template <class T>
void readReply(std::string_view text) {
  auto first = client::ReadReply<T>(text);
  if (!first) return;
  if constexpr (json::Writable<T>) {
    std::string written = json::Encode(*first);
    auto again = client::ReadReply<T>(written);
    QZ_FUZZ_CHECK(again.has_value());
    QZ_FUZZ_CHECK(json::Encode(*again) == written);
  }
}

// A record read from a generic value with its own FromJSON.
template <class T>
void readFromJSON(std::string_view text) {
  auto value = json::Parse(text);
  if (value) (void)T::FromJSON(*value);
}

// The update service, asked only for a deprecated interface, is a transport
// that always fails.
class NoTransport : public transport::Transport {
 protected:
  Result<transport::HTTPResponse> Send(const transport::HTTPRequest&, const transport::BodySink*) override {
    return Fail("no network here");
  }
};

// The reply's status and its "errorCode" and "errorMessage" as qz reads
// them: every status but 200 is an error, whatever the body says.
void errorReply(std::string_view input) {
  constexpr int kStatuses[] = {200, 400, 401, 403, 404, 409, 429, 500, 503, 599, 100, 0};
  auto [choice, body] = fuzz::Select(input, std::size(kStatuses));
  NoTransport transport;
  int status = kStatuses[choice];
  auto error = client::ServerError(status, body, transport);
  if (status != 200) QZ_FUZZ_CHECK(error.has_value());
  if (error) (void)error->Text();
}

const std::function<void(std::string_view)> kReaders[] = {
    readReply<protocol::EncryptedKeySets>,
    readReply<std::vector<protocol::Vault>>,
    readReply<protocol::VaultItemsResponse>,
    readReply<protocol::VaultItemResponse>,
    readReply<protocol::UpdateVaultItemsResponse>,
    readReply<protocol::Templates>,
    readReply<protocol::User>,
    readReply<std::optional<std::vector<protocol::PartialUser>>>,
    readReply<protocol::Group>,
    readReply<std::vector<protocol::AuditEvent>>,
    readReply<protocol::AccountInfo>,
    readReply<protocol::AccountOverview>,
    readReply<protocol::GetAuthResponse>,
    readReply<protocol::SRPResponse>,
    readReply<protocol::VerifyAuthResponse>,
    readReply<protocol::MFAVerifyResponse>,
    readReply<protocol::DuoNativeResponse>,
    readReply<protocol::VerifyDuoNativeResponse>,
    readReply<protocol::UpdateResponse>,
    readReply<client::DecOverview>,
    readReply<client::DocumentItem>,
    readReply<client::VaultAttrs>,
    readReply<client::CustomItem>,
    readReply<client::LoginItem>,
    readReply<client::PasswordItem>,
    readReply<crypto::jwk::JwkMessage>,
    [](std::string_view text) { (void)crypto::jwk::InitJwkMessage(text); },
    readFromJSON<crypto::SymmetricKey>,
    readFromJSON<crypto::jwk::PubKeyMsg>,
    readFromJSON<crypto::jwk::RsaOaepMessage>,
    errorReply,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [choice, text] = qz::fuzz::Select(qz::fuzz::AsText(data, size), std::size(kReaders));
  kReaders[choice](text);
  return 0;
}
