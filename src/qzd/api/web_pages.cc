/*
 * Serves the sign-up and password pages and their files from the set built into the server.
 * ServeWebPage first decides by path whether the request is its own, and returns nothing if not,
 * so the caller can try elsewhere. It then refuses other methods and bodies, picks a redirect or a
 * built-in file, and labels the reply for the log.
 */
#include "qzd/api/web_pages.h"

#include <string_view>

#include "qzd/api/error_reply.h"
#include "qzd/web/web_files.h"

namespace qz::qzd::api {
namespace {

constexpr std::string_view kJoinPrefix = "/join/";

// Scripts, styles and requests only from qzd itself, no inline script, no
// framing, no form posted elsewhere.
constexpr char kContentSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void addPageHeaders(Response& reply) {
  reply.headers.emplace("Content-Security-Policy", kContentSecurityPolicy);
  reply.headers.emplace("Referrer-Policy", "no-referrer");
  reply.headers.emplace("Cache-Control", "no-store");
  reply.headers.emplace("X-Content-Type-Options", "nosniff");
}

// Gives nothing for an unknown name, which the caller turns into a 404.
std::optional<Response> fileReply(std::string_view name) {
  for (const web::WebFile& file : web::Files()) {
    if (file.name != name) continue;
    Response reply{200, std::string(file.body)};
    reply.contentType = std::string(file.contentType);
    addPageHeaders(reply);
    return reply;
  }
  return std::nullopt;
}

Response notFound() {
  Response reply = ErrorReply(404, "Not found.");
  addPageHeaders(reply);
  return reply;
}

}  // namespace

std::optional<Response> ServeWebPage(const Request& request) {
  const std::string& path = request.rawPath;
  // Matched exactly or by the prefix with its slash, so "/joined" is not taken here.
  bool isPage = path == "/join" || path.starts_with(kJoinPrefix) || path == "/account/password";
  if (!isPage) return std::nullopt;
  if (request.method != "GET" && request.method != "HEAD") {
    Response reply = ErrorReply(405, "Only GET is served here.");
    addPageHeaders(reply);
    return reply;
  }
  if (!request.body.empty() || !request.bodyFile.empty()) return ErrorReply(400, "This request takes no body.");
  std::optional<Response> reply;
  if (path == "/join") {
    // The invitation link names /join/; the fragment stays with the browser.
    reply = Response{301, ""};
    reply->contentType = "text/plain; charset=utf-8";
    reply->headers.emplace("Location", "/join/");
    addPageHeaders(*reply);
  } else if (path == kJoinPrefix) {
    reply = fileReply("join.html");
  } else if (path == "/account/password") {
    reply = fileReply("password.html");
  } else {
    // Only a built-in file, by its exact name: a path with escapes or
    // folders names none of them.
    reply = fileReply(std::string_view(path).substr(kJoinPrefix.size()));
  }
  // From here on an unknown file is a 404, not an empty result, since the path has already been
  // claimed for these pages.
  if (!reply) return notFound();
  reply->log.method = request.method == "HEAD" ? "HEAD" : "GET";
  // The route is one of four fixed texts, so the requested file name does not enter it:
  // "/join/x.js" is logged as "/join/{file}".
  reply->log.route = path == "/join"                ? "/join"
                     : path == kJoinPrefix          ? "/join/"
                     : path == "/account/password" ? "/account/password"
                                                    : "/join/{file}";
  return reply;
}

}  // namespace qz::qzd::api
