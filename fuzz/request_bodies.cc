// Every request body a qzd endpoint reads, once its session envelope is
// opened: the records of sign-in, second factors, vaults, access, groups,
// memberships and devices, the item lists and the envelope itself. The
// first byte chooses the reader.
#include <functional>

#include "fuzz/fuzz_input.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/group.h"
#include "qz/protocol/vault.h"
#include "qzd/api/body.h"
#include "qzd/api/sent_item.h"

namespace {

using namespace qz;

template <class T>
void decodeBody(std::string_view text) {
  (void)qzd::api::DecodeBody<T>(text);
}

// The group handler's list of memberships.
void memberships(std::string_view text) {
  auto list = json::Parse(text);
  std::vector<protocol::GroupMembership> read;
  if (list && list->is_array()) (void)json::ReadValue(*list, read, "memberships");
}

// The envelope of every session request's body, opened as the session's
// key opens it.
void sealedBody(std::string_view text) {
  auto message = crypto::jwk::InitJwkMessage(text);
  if (!message) return;
  (void)crypto::NewSessionSymmetricKey("TSI3MG2G2ZA4NE3OSM2BLTF7EE", std::string(32, '\x11')).Decrypt(*message);
}

const std::function<void(std::string_view)> kReaders[] = {
    decodeBody<protocol::SRPRequest>,
    decodeBody<protocol::VerifyRequest>,
    decodeBody<protocol::VerifyMFARequest>,
    decodeBody<protocol::DuoNativeRequest>,
    decodeBody<protocol::VerifyDuoNativeRequest>,
    decodeBody<protocol::Device>,
    decodeBody<protocol::Vault>,
    decodeBody<protocol::VaultAccessRequest>,
    decodeBody<protocol::Group>,
    memberships,
    [](std::string_view text) { (void)qzd::api::ReadSentItems(text); },
    sealedBody,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [choice, text] = qz::fuzz::Select(qz::fuzz::AsText(data, size), std::size(kReaders));
  kReaders[choice](text);
  return 0;
}
