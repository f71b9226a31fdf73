/*
 * Recomputes the client and server sign-in verification hashes for each entry of a vector file and
 * compares them with the expected values.
 */
#include "qz/protocol/signin.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::protocol {
namespace {

TEST(VerifyHashesTest, MatchVectors) {
  for (const auto& c : testing::VectorList("signin_hashes.json", "vectors")) {
    SCOPED_TRACE(c["name"].get<std::string>());
    std::string client = ClientVerifyHash(c["accountKeyUuid"].get<std::string>(), c["sessionID"].get<std::string>());
    EXPECT_EQ(client, c["expected_client_verify_hash"].get<std::string>());
    // The server hash takes the client hash just computed as input.
    EXPECT_EQ(ServerVerifyHash(c["sessionID"].get<std::string>(), client),
              c["expected_server_verify_hash"].get<std::string>());
  }
}

}  // namespace
}  // namespace qz::protocol
