// The vault API's users with uploaded files, and items that refer to them
// as a client makes them: the reference signed with the key issued for the
// file.
#pragma once

#include "vault_api_fixture.h"
#include "qz/protocol/file_reference.h"

namespace qz::qzd::api {

class FileAPITest : public VaultAPITest {
 protected:
  // Uploads the bytes as the session's user.
  protocol::FileUpload upload(ClientSession& s, const std::string& bytes) {
    Response r = h.Upload(s, bytes);
    EXPECT_EQ(r.status, 200) << r.body;
    auto reply = json::Decode<protocol::FileUpload>(s.OpenText(r));
    EXPECT_TRUE(reply && reply->SigningKey);
    return reply ? *reply : protocol::FileUpload{};
  }

  // The item, referring to the file with a reference signed by `key` for
  // `signedUUID` and `signedVersion`.
  static std::string referring(const std::string& uuid, uint32_t version, const std::string& fileID,
                               const crypto::SymmetricKey& key, const std::string& signedUUID,
                               uint32_t signedVersion, const std::string& trashed = "") {
    auto reference = protocol::FileReferenceForFile(fileID, key, signedUUID, signedVersion);
    EXPECT_TRUE(reference);
    nlohmann::json j = nlohmann::json::parse(item(uuid, version, trashed));
    j["templateUuid"] = "006";
    j["fileReferences"] = nlohmann::json::parse(json::Encode(std::vector<protocol::FileReference>{*reference}));
    return j.dump();
  }
  static std::string referring(const std::string& uuid, uint32_t version, const protocol::FileUpload& file,
                               const std::string& trashed = "") {
    return referring(uuid, version, file.FileID, *file.SigningKey, uuid, version, trashed);
  }
};

}  // namespace qz::qzd::api
