// The plain requests of sign-in, sent before a session exists: the auth
// lookup, device registration and re-authorisation, and the SRP exchange.
#pragma once

#include <string>
#include <string_view>

#include "qz/client/device/qz_device.h"
#include "qz/crypto/account_key.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/get_auth_response.h"
#include "qz/protocol/srp_exchange.h"

namespace qz::client::signin {

// GET to the lookup endpoint for the e-mail, the key's format and ID, the
// user UUID (may be empty) and this device, with an empty session ID.
Result<protocol::GetAuthResponse> LookupAuth(const log::QZLogger& logger, std::string_view url,
                                             std::string_view email, const crypto::AccountKey& accountKey,
                                             std::string_view userUUID);

// POST of the device record; nothing is taken from the reply.
Status RegisterDevice(const log::QZLogger& logger, std::string_view url, const device::QzDevice& device,
                      std::string_view sessionID);

// PUT to the device's re-authorisation endpoint, without body.
Status ReauthorizeDevice(const log::QZLogger& logger, std::string_view url,
                         const device::QzDevice& device, std::string_view sessionID);

// POST of A; the reply carries B.
Result<protocol::SRPResponse> PerformSRPExchange(const log::QZLogger& logger, std::string_view url,
                                                 std::string_view hexA, std::string_view sessionID);

}  // namespace qz::client::signin
