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

#include "qz/client/api.h"
#include "qz/client/items.h"
#include "qz/client/key_sets.h"
#include "qz/client/session_store.h"
#include "qz/client/vaults.h"
#include "qz/flag/flag.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/uuid/uuid.h"

using namespace qz;

namespace {

// The clock counts the CPU time of the whole process and stands still while it waits on the
// network, so the difference of two readings is work done between them. It is in milliseconds: 2 s
// and 500,000,000 ns give 2500.
double cpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Returns 1 so that main can report an error and hand back the exit code in one expression.
int fail(const Error& err) {
  std::fprintf(stderr, "qz_items_tool: %s\n", err.Text().c_str());
  return 1;
}

// Keeps the body of every reply as it came, for the timings of what qz does
// with it afterwards.
class RecordingTransport final : public transport::Transport {
 public:
  // Holds a reference, so the inner transport must outlive this one.
  explicit RecordingTransport(transport::Transport& inner) : inner_(inner) {}
  std::vector<std::string> bodies;

 protected:
  // Sends through the inner transport's Do without passing on the caller's sink, so the body is in
  // the response and can be copied. If the inner transport fails, the macro returns before the
  // copy, and nothing is recorded for that request.
  Result<transport::HTTPResponse> Send(const transport::HTTPRequest& request, const transport::BodySink*) override {
    QZ_ASSIGN_OR_RETURN(transport::HTTPResponse response, inner_.Do(request));
    bodies.push_back(response.body);
    return response;
  }

 private:
  transport::Transport& inner_;
};

// Stops at the first error and leaves the vaults and items stored so far in place. Titles carry
// both indexes, so item 7 of vault 2 is "Item 2-7".
Status fill(client::API& api, int vaults, int items) {
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  for (int v = 0; v < vaults; ++v) {
    QZ_ASSIGN_OR_RETURN(auto vault, client::NewVault(api, keySets, "Vault " + std::to_string(v)));
    QZ_RETURN_IF_ERROR(client::CreateVault(api, vault.Vault));
    constexpr int kBatch = 500;  // well within qzd's body limit
    // With 1200 items, batches start at 0, 500 and 1000, and std::min cuts the last one to 200.
    // With no items the vault is created and stays empty.
    for (int first = 0; first < items; first += kBatch) {
      std::vector<protocol::VaultItem> batch;
      for (int i = first; i < std::min(items, first + kBatch); ++i) {
        protocol::VaultItem item;
        QZ_ASSIGN_OR_RETURN(auto id, uuid::New());
        item.UUID = id.Short();
        item.TemplateUuid = "001";
        item.CreatedAt = item.UpdatedAt = api.Now();
        // Names the vault key that SetOverview and SetDetails seal with below; the two must agree
        // for the item to be opened later.
        item.EncryptedBy = vault.Key.kid;
        client::DecOverview overview;
        overview.Title = "Item " + std::to_string(v) + "-" + std::to_string(i);
        overview.Ainfo = "user" + std::to_string(i) + "@example.com";
        overview.URL = "https://login" + std::to_string(i) + ".example.com/";
        overview.URLs = {{"", overview.URL}};
        QZ_RETURN_IF_ERROR(client::SetOverview(item, vault.Key, overview));
        QZ_RETURN_IF_ERROR(client::SetDetails(
            item, vault.Key, R"({"fields":[{"designation":"username","value":"robin"},)"
                             R"({"designation":"password","value":"correct horse"}],"notesPlain":"","sections":[]})"));
        batch.push_back(std::move(item));
      }
      QZ_ASSIGN_OR_RETURN(auto reply, client::SendVaultItems(api, vault.Vault.UUID, vault.Vault.ContentVersion, batch));
      // A reply can arrive without an error and still list refused items, so this is checked apart
      // from the call's own result.
      if (!reply.FailedItems.empty()) return Fail("the server refused items");
      // The next batch is sent with the version this reply gave, not the one the vault had before
      // the batch.
      vault.Vault.ContentVersion = reply.ContentVersion;
    }
  }
  return {};
}

// The timing loop pairs replies[v] with vaults[v], which holds as long as GetVaultOverviews makes
// one request per vault and the vaults are fetched in list order.
Status isolate(const client::Services& services, const client::QzSession& session) {
  client::API api(services, session);
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  // The replies as they came (encrypted envelopes), fetched as qz fetches them.
  RecordingTransport recording(services.transport);
  // A second API on the same session, used for the overviews alone: the key-set and vault-list
  // replies fetched above go through the first one and stay out of the recorded bodies and the
  // byte count.
  client::API recorded({recording, services.clock, services.log}, session);
  for (const auto& vault : vaults) QZ_RETURN_IF_ERROR(client::GetVaultOverviews(recorded, vault.Vault.UUID));
  const std::vector<std::string>& replies = recording.bodies;
  size_t received = 0;
  for (const auto& body : replies) received += body.size();

  double decrypt = 0, parse = 0, write = 0;
  nlohmann::json rows = nlohmann::json::array();
  std::vector<nlohmann::json> overviews;
  for (size_t v = 0; v < vaults.size(); ++v) {
    double t0 = cpuMs();
    // Reading the envelope's own JSON falls between t0 and t1, so it is charged to decrypting;
    // parse starts with the plaintext.
    QZ_ASSIGN_OR_RETURN(auto envelope, crypto::jwk::InitJwkMessage(replies[v]));
    QZ_ASSIGN_OR_RETURN(auto plaintext, session.EncryptionKey().Decrypt(envelope));
    double t1 = cpuMs();
    QZ_ASSIGN_OR_RETURN(auto listed, json::Decode<protocol::VaultItemsResponse>(plaintext));
    double t2 = cpuMs();
    decrypt += t1 - t0;
    parse += t2 - t1;
    for (const auto& item : listed.Items) {
      double u0 = cpuMs();
      // The list was sealed under the session key, but each overview inside it is sealed again
      // under its vault's key, so an item costs a second decryption and a second parse.
      QZ_ASSIGN_OR_RETURN(auto overview, vaults[v].Key.Decrypt(item.EncOverview));
      double u1 = cpuMs();
      QZ_ASSIGN_OR_RETURN(auto value, json::Parse(overview));
      double u2 = cpuMs();
      decrypt += u1 - u0;
      parse += u2 - u1;
      // Parsed overviews are kept until all vaults are done, so that writing can be timed in one
      // stretch with no decryption in between.
      overviews.push_back(std::move(value));
    }
  }
  double w0 = cpuMs();
  json::Writer w;
  w.BeginArray();
  for (const auto& overview : overviews) w.BeginObject().Key("overview").Generic(overview).EndObject();
  w.EndArray();
  write = cpuMs() - w0;
  // The fifth number, after the three times, is the size in bytes of the JSON just written.
  std::printf("%zu %.1f %.1f %.1f %zu\n", received, decrypt, parse, write, w.str().size());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  flag::SetArgs(args);
  auto logger = log::NewLogger(nullptr, log::LogFlags{});
  transport::HTTPClient http;
  client::Services services{http, client::SystemClock(), *logger};
  client::TokenSources sources{.sessionFlag = flag::CheckFlag("session"), .accountFlag = flag::CheckFlag("account")};
  auto restored = client::RestoreSession(sources, services.clock.Now(), *logger);
  if (!restored) return fail(restored.error());
  client::API api(services, restored->Session);
  // Skips the program name, so positional[0] is the verb. The flags were already handed over by
  // SetArgs above, which has to come before the CheckFlag calls.
  const auto positional = flag::ArgsNoFlags(std::vector<std::string>(args.begin() + 1, args.end()));
  Status done = positional.size() == 3 && positional[0] == "fill"
                    ? fill(api, std::stoi(positional[1]), std::stoi(positional[2]))
                : positional.size() == 1 && positional[0] == "isolate"
                    ? isolate(services, restored->Session)
                    : Status(Fail("usage: qz_items_tool fill VAULTS ITEMS | isolate --session=TOKEN"));
  return done ? 0 : fail(done.error());
}
