#include "qzd/http/request_log.h"

#include <cstdio>
#include <ctime>

namespace qz::qzd::http {
namespace {

std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) c = '?';
  return out;
}

}  // namespace

std::string LoggedPath(std::string_view target) {
  return printable(target.substr(0, target.find_first_of("?#")));
}

std::string RequestLogLine(std::chrono::system_clock::time_point when, std::string_view method,
                           std::string_view target, int status, std::chrono::microseconds duration) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  char rest[64];
  long long us = duration.count() < 0 ? 0 : static_cast<long long>(duration.count());
  std::snprintf(rest, sizeof rest, " %d %lld.%03lldms", status, us / 1000, us % 1000);
  std::string methodText = method.empty() ? "-" : printable(method);
  std::string path = target.empty() ? "-" : LoggedPath(target);
  return std::string(stamp) + " " + methodText + " " + path + rest;
}

}  // namespace qz::qzd::http
