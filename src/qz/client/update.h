// Asks the update service whether a newer build of this client exists.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/protocol/update_response.h"
#include "qz/transport/http_client.h"

namespace qz::client {

// The version this program reports to the user.
inline constexpr char kRunningVersion[] = "0.3";

// "Y" for true (beta versions too), "N" for false (releases only).
std::string BetaValue(bool beta);

// The check address for the beta text as given (empty gives a trailing
// "/"): "https://" + the update host, or $QZ_UPDATE_URL when set, then
// "/check/1/0/CLI/en/030001/<beta>".
std::string CheckURL(std::string_view beta);

// GETs the check address and reads the body as the answer, whatever the
// HTTP status. Transport errors and a body that is not the answer's JSON
// are errors.
Result<protocol::UpdateResponse> CheckForUpdate(transport::Transport& transport, std::string_view beta);

// The sentence for the user; no response gives "You are running version
// 0.3". The service's version and address go in with their control
// characters escaped (log::EscapeControls): the sentence is for a terminal.
std::string FormatUpdateResponse(const protocol::UpdateResponse* response);

}  // namespace qz::client
