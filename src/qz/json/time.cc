/*
 * Converts points in time between calendar fields, Unix seconds and RFC 3339 text. Parsing checks
 * the fields and hands them to FromCivil, which stores UTC seconds beside the offset; formatting
 * adds the offset back and splits the sum into date and time of day. DaysFromCivil and
 * CivilFromDays are the two inverse halves of that arithmetic. The zero time is marked by a flag
 * while its stored seconds stay 0, so calculations must go through UnixSeconds.
 */
#include "qz/json/time.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include <nlohmann/json.hpp>

#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::json {
namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are lowered first: -1 gives era -1 and year
  // 399 within it, not era 0 and a negative year.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The fraction gives the days before a month counted from March: for April (153 * 1 + 2) / 5 =
  // 31, the length of March.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out leap days, so that the last day of a leap year stays in its year: day
  // 1460 gives 1459 / 365 = 3, where plain division would give 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula above: day 31 gives (155 + 2) / 153 = 1, which is April, and the
  // next line makes it the 1st.
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
}

// Rounds down where plain division rounds towards zero. One second before 1970 is thus day -1 with
// 86399 seconds left, or 23:59:59, rather than day 0 with a negative rest.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

const int64_t kZeroUnix = DaysFromCivil(1, 1, 1) * 86400;

}  // namespace

Time Time::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  return Time(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec), static_cast<int32_t>(local.tm_gmtoff));
}

// The fields are local time, so 12:00 at offset 3600 is stored as 11:00 UTC. Nothing is
// range-checked here; ParseRFC3339 does that before it calls.
Time Time::FromCivil(int64_t year, int month, int day, int hour, int minute, int second,
                     int32_t nanos, int32_t offsetSeconds) {
  int64_t local = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return Time(local - offsetSeconds, nanos, offsetSeconds);
}

int64_t Time::UnixSeconds() const { return zero_ ? kZeroUnix : unix_; }

int64_t Time::NanosSince(const Time& earlier) const {
  // An int64_t of nanoseconds spans only about 292 years, less than the distance from the zero
  // time to today, so the product is formed in 128 bits and then clamped.
  __int128 diff = static_cast<__int128>(UnixSeconds() - earlier.UnixSeconds()) * 1000000000 +
                  (nanos_ - earlier.nanos_);
  if (diff > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (diff < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(diff);
}

std::string Time::FormatRFC3339() const {
  int64_t local = UnixSeconds() + offset_;
  int64_t days = FloorDiv(local, 86400);
  int64_t rest = local - days * 86400;
  int64_t y;
  int m, d;
  CivilFromDays(days, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(y), m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  std::string out = buf;
  if (nanos_ != 0) {
    // 500000000 becomes ".500000000" and is trimmed to ".5". The trimming ends before the point
    // because a nonzero value has a nonzero digit.
    std::snprintf(buf, sizeof buf, ".%09d", nanos_);
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  if (offset_ == 0) {
    out += 'Z';
  } else {
    // The sign is printed separately; dividing -5400 directly would put a minus into both hours
    // and minutes instead of giving "-01:30".
    int off = offset_ < 0 ? -offset_ : offset_;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_ < 0 ? '-' : '+', off / 3600, off / 60 % 60);
    out += buf;
  }
  return out;
}

std::string Time::FormatHuman() const {
  std::string out = FormatRFC3339();
  out[10] = ' ';
  // What follows the seconds and their fraction: "Z" or "+hh:mm".
  const size_t zone = out.find_first_of("Z+-", 19);
  if (zone == std::string::npos) return out;
  std::string offset = "+0000";
  // Drops the colon: "+01:00" becomes "+01" and "00", joined as "+0100".
  if (out[zone] != 'Z') offset = out.substr(zone, 3) + out.substr(zone + 4, 2);
  out.resize(zone);
  return out + " " + offset + " " + (offset_ == 0 ? "UTC" : offset);
}

Result<Time> Time::ParseRFC3339(std::string_view text) {
  auto bad = [&] { return Fail("parsing time \"" + std::string(text) + "\": not RFC 3339"); };
  auto digits = [&](size_t at, size_t n, int64_t& out) {
    if (at + n > text.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int64_t y, mo, d, h, mi, s;
  // The length test comes before any direct indexing. Twenty characters is the shortest form, as
  // in "2018-03-01T12:00:00Z".
  if (!digits(0, 4, y) || text.size() < 20 || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' ||
      !digits(8, 2, d) || (text[10] != 'T' && text[10] != 't') || !digits(11, 2, h) ||
      text[13] != ':' || !digits(14, 2, mi) || text[16] != ':' || !digits(17, 2, s))
    return bad();
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return bad();
  size_t i = 19;
  int32_t nanos = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t start = i;
    // The first digit counts 100 million nanoseconds and each later one a tenth of that. After
    // nine digits the scale is 0, so further digits are consumed but add nothing.
    int64_t scale = 100000000;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      nanos += static_cast<int32_t>((text[i] - '0') * scale);
      scale /= 10;
      ++i;
    }
    if (i == start) return bad();
  }
  int32_t offset = 0;
  if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
    ++i;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    int64_t oh, om;
    if (!digits(i + 1, 2, oh) || i + 3 >= text.size() || text[i + 3] != ':' || !digits(i + 4, 2, om))
      return bad();
    offset = static_cast<int32_t>(oh * 3600 + om * 60) * (text[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return bad();
  }
  if (i != text.size()) return bad();
  Time t = FromCivil(y, static_cast<int>(mo), static_cast<int>(d), static_cast<int>(h),
                     static_cast<int>(mi), static_cast<int>(s), nanos, offset);
  // Makes IsZero true for the parsed zero instant, also when written with an offset:
  // "0001-01-01T01:00:00+01:00" becomes the zero time and loses its offset.
  if (t.UnixSeconds() == kZeroUnix && nanos == 0) return Time();
  return t;
}

void Time::WriteJSON(Writer& w) const { w.String(FormatRFC3339()); }

// The string overload rejects other JSON types first; `out` changes only once the text has parsed.
Status ReadValue(const nlohmann::json& v, Time& out, std::string_view where) {
  std::string text;
  QZ_RETURN_IF_ERROR(ReadValue(v, text, where));
  auto time = Time::ParseRFC3339(text);
  if (!time) return Fail(std::string(where) + ": " + time.error().Message());
  out = *time;
  return {};
}

}  // namespace qz::json
