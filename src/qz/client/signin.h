// The sign-in conversation: auth lookup with its redirections and device
// registration, SRP exchange, mutual verification, an optional second
// factor, and the key sets that give the master unlock key; and the end of
// a session on the server.
#pragma once

#include <string>
#include <string_view>

#include "qz/client/api.h"
#include "qz/client/identity.h"
#include "qz/client/signin_credentials.h"
#include "qz/crypto/account_key.h"
#include "qz/error.h"
#include "qz/protocol/signin.h"

namespace qz::client {

// Runs the whole conversation through the services (the clock waits
// between Duo polls). Nothing is saved: the caller stores the session and
// the account.
Result<SigninSuccess> SigninWithCredentials(const Services& services, const SigninCredentials& credentials,
                                            const SigninMFATOTPFunc& askCode, const SigninMFADuoFunc& chooseDuo);

// The plain requests of sign-in, sent to the address of `api` before a
// session exists.
//
// GET to the lookup endpoint for the e-mail, the key's format and ID, the
// user UUID (may be empty) and this device, with an empty session ID.
Result<protocol::GetAuthResponse> LookupAuth(API& api, std::string_view email, const crypto::AccountKey& accountKey,
                                             std::string_view userUUID);
// POST of the device record; nothing is taken from the reply.
Status RegisterDevice(API& api, const QzDevice& device, std::string_view sessionID);
// PUT to the device's re-authorisation endpoint, without body.
Status ReauthorizeDevice(API& api, const QzDevice& device, std::string_view sessionID);
// POST of A; the reply carries B.
Result<protocol::SRPResponse> PerformSRPExchange(API& api, std::string_view hexA, std::string_view sessionID);

// Sends the lookup reply's client hash, encrypted with the SRP session key,
// and reads the server's answer, which carries the server's hash. Any
// failure, a server error reply included, is returned.
Result<protocol::VerifyAuthResponse> Verify(API& api, const protocol::GetAuthResponse& auth, std::string_view srpKey,
                                            const QzDevice& device);

// Ends the session on the server: a session request without body whose
// reply must be an encrypted message, not read.
Status Signout(API& api);

// Redirections of the auth lookup: the server may send the client to
// another host, or to another first label of the same domain.
//
// The URL with its host (and any port) replaced by the new host's name,
// and the new host's port, if any, appended at the end of the text. The
// rest is lower-cased. An empty or invalid new host leaves the URL as it
// is; a URL that does not parse comes back lower-cased.
std::string TransformServerURLWithNewHost(std::string_view serverURL, std::string_view newHost);

// The URL with the first label of its host replaced by the new domain; the
// port is kept and appended at the end of the text. The rest is
// lower-cased. An empty new domain leaves the URL as it is.
std::string TransformServerURLWithNewDomain(std::string_view serverURL, std::string_view newDomain);

// Whether the host survives the escaping that URLs apply to hosts
// unchanged: only ASCII letters and digits, "-", ".", "_", "~", the
// sub-delimiters, ":", "[", "]", "<", ">" and '"'.
bool validateNewHost(std::string_view host);

}  // namespace qz::client
