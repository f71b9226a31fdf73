// A stand-in in front of qzd for a reply that qzd never gives: every
// request goes on to qzd as it came and qzd's reply comes back as it was,
// except the replies of one path, whose decrypted JSON an edit changes
// before they are sealed again under the session's key. Everything else a
// command meets is qzd's own doing. It keeps the requests that pass, as
// whoever watches the wire could, to send them again.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "integration/qzd_test_client.h"
#include "support/local_http_server.h"

namespace qz::testing {

class ReplyEditingProxy {
 public:
  using Edit = std::function<void(nlohmann::json&)>;

  // A request as it went on to qzd.
  struct Passed {
    std::string method;
    std::string target;
    httplib::Headers headers;
    std::string body;
  };

  explicit ReplyEditingProxy(std::string qzdURL) : qzdURL_(std::move(qzdURL)) {
    server_.Start([this](const httplib::Request& req, httplib::Response& res) { forward(req, res); });
  }

  std::string URL() const { return server_.BaseURL(); }

  // From now on, the replies of `path` (without its query) pass through
  // `edit`, opened and sealed with the session's key.
  void EditReplies(std::string path, qzdtest::Session session, Edit edit) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    session_ = std::move(session);
    edit_ = std::move(edit);
  }

  // The requests that passed so far, oldest first.
  std::vector<Passed> Requests() {
    std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  void forward(const httplib::Request& req, httplib::Response& res) {
    httplib::Client qzd(qzdURL_);
    qzd.set_url_encode(false);
    httplib::Request out;
    out.method = req.method;
    out.path = req.target;
    out.body = req.body;
    for (const auto& [name, value] : req.headers)
      if (name != "Host" && name != "Content-Length" && name != "REMOTE_ADDR" && name != "REMOTE_PORT" &&
          name != "LOCAL_ADDR" && name != "LOCAL_PORT")
        out.headers.emplace(name, value);
    {
      std::lock_guard lock(mutex_);
      passed_.push_back({out.method, out.path, out.headers, out.body});
    }
    httplib::Result reply = qzd.send(out);
    if (!reply) {
      res.status = 502;
      return;
    }
    res.status = reply->status;
    std::string body = reply->body;
    {
      std::lock_guard lock(mutex_);
      if (edit_ && reply->status == 200 && req.path == path_) {
        nlohmann::json opened = session_.Open(qzdtest::Reply{reply->status, body});
        edit_(opened);
        body = session_.Seal(opened.dump());
      }
    }
    res.set_content(body, reply->get_header_value("Content-Type"));
  }

  std::string qzdURL_;
  std::mutex mutex_;
  std::string path_;
  qzdtest::Session session_;
  Edit edit_;
  std::vector<Passed> passed_;
  LocalHTTPServer server_;  // last: it stops before the state it uses goes
};

}  // namespace qz::testing
