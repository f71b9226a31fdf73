// Decoy sign-ins. A lookup for an unknown e-mail address, or with a secret
// key ID that is not the user's, gets a reply shaped like a real one: a
// session, "ok", and user-auth parameters with a salt derived from a server
// secret, so the same address always shows the same salt. The sign-in then
// fails at verification like a wrong password would, and e-mail addresses
// cannot be enumerated. A decoy has an owner text (in place of a user UUID)
// under which its devices and failed attempts are kept.
#pragma once

#include <string>
#include <string_view>

#include "qz/big/int.h"
#include "qz/crypto/user_auth.h"
#include "qz/error.h"
#include "qz/srp/group.h"

namespace qz::qzd::api {

inline constexpr char kDecoyOwnerPrefix[] = "decoy:";

// "decoy:" and 32 hexadecimal digits, from the secret and the address
// (without regard to ASCII case).
std::string DecoyOwner(std::string_view secret, std::string_view email);
bool IsDecoyOwner(std::string_view owner);

// The user-auth parameters announced for the address.
crypto::UserAuth DecoyUserAuth(std::string_view secret, std::string_view email, uint32_t iterations);

// The SRP group of decoy exchanges: the one real users get.
Result<const srp::Group*> DecoyGroup();

// The verifier of every decoy's SRP exchange; nobody knows its x. Made once
// at start-up, so that a decoy exchange costs what a real one costs and its
// time tells nothing (the verifier itself is never revealed).
Result<big::Int> DecoyVerifier(std::string_view secret);

// The server secret that keys the decoys: made once and kept in the store.
inline constexpr char kServerSecretSetting[] = "decoy-secret";

}  // namespace qz::qzd::api
