// The helper of bench/items_bench.sh, signed in through --session=TOKEN:
//
//   qz_items_tool fill VAULTS ITEMS   makes VAULTS vaults of ITEMS logins each
//   qz_items_tool isolate             fetches every vault's overviews, then
//                                     times, apart, what "qz list items" does
//                                     with them: decrypting, parsing, writing
//
// "isolate" prints one line: the bytes of the replies received and the CPU
// milliseconds of each of the three steps.
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qz/client/account/key_sets.h"
#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/client/api/request.h"
#include "qz/client/item/item_crypto.h"
#include "qz/client/item/item_requests.h"
#include "qz/client/session/init.h"
#include "qz/client/vault/new_vault.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/flag/flag.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/uuid/uuid.h"

using namespace qz;

namespace {

double cpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int fail(const Error& err) {
  std::fprintf(stderr, "qz_items_tool: %s\n", err.Text().c_str());
  return 1;
}

Status fill(const log::QZLogger& logger, const client::session::QzSession& session, int vaults, int items) {
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, session));
  for (int v = 0; v < vaults; ++v) {
    QZ_ASSIGN_OR_RETURN(auto vault, client::vault::NewVault(logger, session, keySets, "Vault " + std::to_string(v)));
    QZ_RETURN_IF_ERROR(client::vault::CreateVault(logger, session, vault.Vault));
    constexpr int kBatch = 500;  // well within qzd's body limit
    for (int first = 0; first < items; first += kBatch) {
      std::vector<protocol::VaultItem> batch;
      for (int i = first; i < std::min(items, first + kBatch); ++i) {
        protocol::VaultItem item;
        QZ_ASSIGN_OR_RETURN(auto id, uuid::New());
        item.UUID = id.Short();
        item.TemplateUuid = "001";
        item.CreatedAt = item.UpdatedAt = json::Time::Now();
        item.EncryptedBy = vault.Key.kid;
        client::item::DecOverview overview;
        overview.Title = "Item " + std::to_string(v) + "-" + std::to_string(i);
        overview.Ainfo = "user" + std::to_string(i) + "@example.com";
        overview.URL = "https://login" + std::to_string(i) + ".example.com/";
        overview.URLs = {{"", overview.URL}};
        QZ_RETURN_IF_ERROR(client::item::SetOverview(item, vault.Key, overview));
        QZ_RETURN_IF_ERROR(client::item::SetDetails(
            item, vault.Key, R"({"fields":[{"designation":"username","value":"robin"},)"
                             R"({"designation":"password","value":"correct horse"}],"notesPlain":"","sections":[]})"));
        batch.push_back(std::move(item));
      }
      QZ_ASSIGN_OR_RETURN(auto reply, client::item::SendVaultItems(logger, session, vault.Vault.UUID,
                                                                    vault.Vault.ContentVersion, batch));
      if (!reply.FailedItems.empty()) return Fail("the server refused items");
      vault.Vault.ContentVersion = reply.ContentVersion;
    }
  }
  return {};
}

Status isolate(const log::QZLogger& logger, const client::session::QzSession& session) {
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, session));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::vault::GetAllVaults(logger, session, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(auto url, client::api::QzURL::New(session.RawURL));
  // The replies as they came (encrypted envelopes), fetched as qz fetches them.
  std::vector<std::string> replies;
  size_t received = 0;
  for (const auto& vault : vaults) {
    QZ_ASSIGN_OR_RETURN(auto request, client::api::InitRequest(session, transport::HttpMethod::kGet,
                                                               url.Overviews(vault.Vault.UUID), std::nullopt));
    QZ_ASSIGN_OR_RETURN(auto body, client::api::SendRequest(request));
    received += body.size();
    replies.push_back(std::move(body));
  }

  double decrypt = 0, parse = 0, write = 0;
  nlohmann::json rows = nlohmann::json::array();
  std::vector<nlohmann::json> overviews;
  for (size_t v = 0; v < vaults.size(); ++v) {
    double t0 = cpuMs();
    QZ_ASSIGN_OR_RETURN(auto envelope, crypto::jwk::InitJwkMessage(replies[v]));
    QZ_ASSIGN_OR_RETURN(auto plaintext, session.EncryptionKey().Decrypt(envelope));
    double t1 = cpuMs();
    QZ_ASSIGN_OR_RETURN(auto listed, json::Decode<protocol::VaultItemsResponse>(plaintext));
    double t2 = cpuMs();
    decrypt += t1 - t0;
    parse += t2 - t1;
    for (const auto& item : listed.Items) {
      double u0 = cpuMs();
      QZ_ASSIGN_OR_RETURN(auto overview, vaults[v].Key.Decrypt(item.EncOverview));
      double u1 = cpuMs();
      QZ_ASSIGN_OR_RETURN(auto value, json::Parse(overview));
      double u2 = cpuMs();
      decrypt += u1 - u0;
      parse += u2 - u1;
      overviews.push_back(std::move(value));
    }
  }
  double w0 = cpuMs();
  json::Writer w;
  w.BeginArray();
  for (const auto& overview : overviews) w.BeginObject().Key("overview").Generic(overview).EndObject();
  w.EndArray();
  write = cpuMs() - w0;
  std::printf("%zu %.1f %.1f %.1f %zu\n", received, decrypt, parse, write, w.str().size());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  flag::SetArgs(args);
  auto logger = log::NewLogger(nullptr, log::LogFlags{});
  auto restored = client::session::Init(*logger);
  if (!restored) return fail(restored.error());
  const auto positional = flag::ArgsNoFlags(std::vector<std::string>(args.begin() + 1, args.end()));
  Status done = positional.size() == 3 && positional[0] == "fill"
                    ? fill(*logger, restored->Session, std::stoi(positional[1]), std::stoi(positional[2]))
                : positional.size() == 1 && positional[0] == "isolate"
                    ? isolate(*logger, restored->Session)
                    : Status(Fail("usage: qz_items_tool fill VAULTS ITEMS | isolate --session=TOKEN"));
  return done ? 0 : fail(done.error());
}
