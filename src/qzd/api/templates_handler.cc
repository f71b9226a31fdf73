// The item templates: the same set for every signed-in user, whatever
// template version the client names.
#include "qz/json/writer.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/templates/template_set.h"

namespace qz::qzd::api {

Result<Response> HandleTemplates(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  return EncryptedReply(session, json::Encode(templates::TemplateSet()));
}

}  // namespace qz::qzd::api
