// Moving a document's file to and from the account server with bounded
// memory. Uploading encrypts the file as it is sent. Downloading keeps the
// encrypted bytes in a private temporary file while it hashes them and
// checks their GCM tag with a decryption that writes nothing; only once the
// integrity hash and then the tag have been found right does it decrypt
// again to the output: nothing reaches the output from a damaged file, and
// no plaintext is written to disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "qz/client/document/document_item.h"
#include "qz/client/document/plain_file.h"
#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::document {

// Told how many bytes have moved so far.
using ProgressFn = std::function<void(uint64_t moved, uint64_t total)>;
// Receives the plain file, a piece at a time.
using OutputFn = std::function<Status(std::string_view piece)>;

// Encrypts the file (opened with PlainFile::Open, which refuses what a
// document cannot describe before anything is read) under a new key and
// nonce while it is uploaded, and returns the attributes of the new
// document, with the file ID and signing key the server answered.
Result<DocumentAttributes> Upload(const log::QZLogger& logger, const session::QzSession& session, PlainFile& file,
                                  const ProgressFn& progress);

// Downloads and opens the file of the document item `itemUUID` of the vault,
// whose decrypted details are `details`, handing the plain file to `output`
// once it is known to be whole.
Status Download(const log::QZLogger& logger, const session::QzSession& session, std::string_view vaultUUID,
                std::string_view itemUUID, std::string_view details, const OutputFn& output,
                const ProgressFn& progress);

}  // namespace qz::client::document
