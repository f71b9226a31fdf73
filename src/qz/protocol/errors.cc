/*
 * Answers from fixed tables by linear scan, in two independent steps: an HTTP status gives a
 * server code, and a code gives its message. A caller that starts from a status can chain them, so
 * 401 becomes 102 and then "Not authenticated."
 */
#include "qz/protocol/errors.h"

namespace qz::protocol {
namespace {

struct StatusCode {
  int status;
  int code;
};

constexpr StatusCode kStatusCodes[] = {
    {400, 100}, {401, 102}, {403, 101}, {404, 117}, {409, 104}, {410, 114}, {413, 118},
    {415, 105}, {429, 121}, {432, 106}, {434, 110}, {435, 107}, {436, 109}, {437, 108},
    {438, 112}, {439, 113}, {440, 115}, {441, 119}, {442, 120}, {443, 122}, {444, 123},
    {445, 125}, {446, 126}, {461, 127}, {500, 103},
};

struct CodeMessage {
  int code;
  const char* message;
};

// Lists fewer codes than the status table: 404 maps to 117, which has no entry here, so its
// message comes out empty.
constexpr CodeMessage kMessages[] = {
    {100, "Bad request. The item JSON passed is not valid."},
    {101, "Operation not permitted. You do not have the necessary permission to add or update the "
          "item."},
    {102, "Not authenticated."},
    {103, "Internal server error. Something unexpected happened when attempting to update the "
          "item."},
    {104, "Incorrect version value. The item has an incorrect itemVersion value."},
    {kDeprecatedAPICode, "Deprecated API, please update to the latest version."},
};

}  // namespace

int ErrorCodeForStatus(int status) {
  for (const auto& entry : kStatusCodes)
    if (entry.status == status) return entry.code;
  return 0;
}

std::string MessageForCode(int code) {
  for (const auto& entry : kMessages)
    if (entry.code == code) return entry.message;
  return "";
}

}  // namespace qz::protocol
