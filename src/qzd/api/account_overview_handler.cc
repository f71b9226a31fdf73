// The versions of the signed-in user's account parts and of each vault it
// can open. The account, billing and template data do not change here, so
// their versions stay 1.
#include <algorithm>

#include "qz/json/writer.h"
#include "qz/protocol/account_overview.h"
#include "qzd/api/handlers.h"
#include "qzd/api/notifier.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/people/visible_vaults.h"

namespace qz::qzd::api {

Result<Response> HandleAccountOverview(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  protocol::AccountOverview overview;
  overview.Notifier = Notifier(ctx.serverSecret, caller.user.uuid);
  overview.AccountVersion = overview.BillingVersion = overview.TemplateVersion = overview.UserVersion = 1;
  overview.KeysetVersion = caller.user.keysetVersion;
  overview.Vaults.emplace();
  QZ_ASSIGN_OR_RETURN(auto vaults, people::VisibleVaults(ctx.tx, caller.user));
  for (const auto& v : vaults) {
    uint32_t accessVersion = 0;
    for (const auto& entry : v.seen) accessVersion = std::max(accessVersion, entry.accessVersion);
    overview.Vaults->push_back({v.vault.uuid, v.vault.attrVersion, v.vault.contentVersion, accessVersion});
  }
  overview.BillingOverview.Status = "A";
  return EncryptedReply(caller.session, json::Encode(overview));
}

}  // namespace qz::qzd::api
