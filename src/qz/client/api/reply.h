// Sending a request to the account server and reading its reply: the part
// shared by encrypted and unencrypted requests.
#pragma once

#include <concepts>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qz/client/api/request.h"
#include "qz/error.h"
#include "qz/json/reader.h"

namespace qz::client::api {

// What a reply can be read into: a record, a list of records, a generic
// JSON value, or any other value the JSON reader knows.
template <class T>
concept ReplyTarget = std::default_initializable<T> &&
                      requires(const nlohmann::json& v, T& out) { json::ReadValue(v, out, "reply"); };

// Sends the request with the process's HTTP client, reads the whole body
// and turns an error reply into a server error. Returns the body.
Result<Bytes> SendRequest(const api::Request& request);

// The same for a reply whose body may be large (a document): the body of a
// 200 reply goes to `sink` as it arrives; an error reply is read whole and
// turned into a server error.
Status SendRequestToSink(const api::Request& request, const transport::BodySink& sink);

// Reads reply JSON into a target; null leaves it empty.
template <ReplyTarget T>
Result<T> ReadReply(std::string_view text) {
  QZ_ASSIGN_OR_RETURN(nlohmann::json value, json::Parse(text));
  T out{};
  if (!value.is_null()) QZ_RETURN_IF_ERROR(json::ReadValue(value, out, "reply"));
  return out;
}

}  // namespace qz::client::api
