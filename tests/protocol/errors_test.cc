/*
 * Pins two separate lookups, from HTTP status to error code and from error code to message.
 * Neither fails on unknown input: the first then gives 0, the second an empty text.
 */
#include "qz/protocol/errors.h"

#include <gtest/gtest.h>

#include <utility>

namespace qz::protocol {
namespace {

TEST(ErrorCodeForStatus, Table) {
  // The codes do not follow the order of the statuses, so none can be computed from another: 401
  // gives 102, but 403 gives 101.
  const std::pair<int, int> rows[] = {
      {400, 100}, {401, 102}, {403, 101}, {404, 117}, {409, 104}, {410, 114}, {413, 118},
      {415, 105}, {429, 121}, {432, 106}, {434, 110}, {435, 107}, {436, 109}, {437, 108},
      {438, 112}, {439, 113}, {440, 115}, {441, 119}, {442, 120}, {443, 122}, {444, 123},
      {445, 125}, {446, 126}, {461, 127}, {500, 103},
  };
  for (auto [status, code] : rows) EXPECT_EQ(ErrorCodeForStatus(status), code) << status;
  for (int status : {200, 204, 302, 402, 405, 433, 447, 501, 0, -1}) EXPECT_EQ(ErrorCodeForStatus(status), 0);
}

TEST(MessageForCode, Table) {
  EXPECT_EQ(MessageForCode(100), "Bad request. The item JSON passed is not valid.");
  EXPECT_EQ(MessageForCode(101),
            "Operation not permitted. You do not have the necessary permission to add or update "
            "the item.");
  EXPECT_EQ(MessageForCode(102), "Not authenticated.");
  EXPECT_EQ(MessageForCode(103),
            "Internal server error. Something unexpected happened when attempting to update the "
            "item.");
  EXPECT_EQ(MessageForCode(104), "Incorrect version value. The item has an incorrect itemVersion value.");
  EXPECT_EQ(MessageForCode(125), "Deprecated API, please update to the latest version.");
  // An empty text does not mean an unknown code: 105, 117 and 126 come from the statuses 415, 404
  // and 446, yet have no message.
  for (int code : {0, 105, 117, 124, 126, 200, -1}) EXPECT_EQ(MessageForCode(code), "") << code;
}

}  // namespace
}  // namespace qz::protocol
