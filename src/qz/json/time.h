// Points in time as this program writes them: RFC 3339 with fractional
// seconds only when not zero, the UTC offset as "Z" or "+hh:mm". The zero
// time is 0001-01-01T00:00:00Z.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "qz/error.h"

namespace qz::json {

class Writer;

class Time {
 public:
  Time() = default;  // the zero time
  // Seconds since the Unix epoch, nanoseconds within the second (0..999999999),
  // and the offset of the local time from UTC in seconds.
  Time(int64_t unixSeconds, int32_t nanos, int32_t offsetSeconds = 0)
      : unix_(unixSeconds), nanos_(nanos), offset_(offsetSeconds), zero_(false) {}

  // Now, in the local time zone.
  static Time Now();
  static Time FromCivil(int64_t year, int month, int day, int hour, int minute, int second,
                        int32_t nanos, int32_t offsetSeconds);

  bool IsZero() const { return zero_; }
  int64_t UnixSeconds() const;
  int32_t Nanos() const { return nanos_; }
  int32_t OffsetSeconds() const { return offset_; }
  // Nanoseconds from `earlier` to this time (saturating).
  int64_t NanosSince(const Time& earlier) const;

  std::string FormatRFC3339() const;
  // The form people read: "2018-03-01 12:00:00.5 +0000 UTC", the fraction
  // only when not zero, the zone named UTC at offset 0 and by its offset
  // again otherwise ("+0100 +0100").
  std::string FormatHuman() const;
  // Accepts RFC 3339 with or without a fraction, "Z" or a numeric offset.
  static Result<Time> ParseRFC3339(std::string_view text);

  // As a record member: written as its RFC 3339 text.
  void WriteJSON(Writer& w) const;

 private:
  int64_t unix_ = 0;
  int32_t nanos_ = 0;
  int32_t offset_ = 0;
  bool zero_ = true;
};

// Reads a record member's RFC 3339 text; text that does not parse is an
// error naming the member ("SessionFile.timeCreated: ...").
Status ReadValue(const nlohmann::json& v, Time& out, std::string_view where);

}  // namespace qz::json
