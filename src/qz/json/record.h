// Records described once: a record lists its members in the order they are
// written, and that one list drives both reading and writing.
//
//   struct SRPResponse {
//     std::string SessionID;
//     std::string UserB;
//
//     static constexpr auto kJSON = json::Record<SRPResponse>(
//         "SRPResponse",
//         json::Member("sessionID", &SRPResponse::SessionID),
//         json::Member("userB", &SRPResponse::UserB));
//   };
//
// Reading follows reader.h: unknown members are ignored, absent or null
// reads as empty, and a member of the wrong type is an error that names it
// ("SRPResponse.userB"). Writing follows writer.h: compact, members in the
// listed order, every member written unless marked kOmitEmpty; an absent
// std::optional list is written null, an empty one []. json::Read,
// json::Decode and json::Encode (and the Writer) take described records as
// they take records with their own FromJSON and WriteJSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::json {

// Whether a member is written when empty: "" text, 0, false, no value, an
// empty list.
enum class Omit { kNever, kWhenEmpty };
inline constexpr Omit kOmitEmpty = Omit::kWhenEmpty;

// Whether a value is empty in the sense of kOmitEmpty.
template <class F>
bool IsEmptyValue(const F& value) {
  if constexpr (std::is_arithmetic_v<F>) return value == F{};
  else if constexpr (requires { value.has_value(); }) return !value.has_value();
  else if constexpr (requires { value.empty(); }) return value.empty();
  else return false;
}

// One member: its JSON key and the field that holds it. The field may
// belong to a base of the record.
template <class Owner, class F>
struct MemberOf {
  std::string_view key;
  F Owner::*field;
  Omit omit = Omit::kNever;

  template <class T>
  Status Read(const nlohmann::json&, const ObjectReader& r, T& record) const {
    return r.Read(key, record.*field);
  }
  template <class T>
  void Write(Writer& w, const T& record) const {
    const F& value = record.*field;
    if (omit == Omit::kWhenEmpty && IsEmptyValue(value)) return;
    w.Member(key, value);
  }
};

template <class Owner, class F>
constexpr MemberOf<Owner, F> Member(std::string_view key, F Owner::*field, Omit omit = Omit::kNever) {
  return {key, field, omit};
}

// A member carried as JSON text and never interpreted: any value is kept as
// its compact text (absent or null as empty text), and empty text is
// written back as null.
template <class Owner>
struct RawMemberOf {
  std::string_view key;
  std::string Owner::*field;

  template <class T>
  Status Read(const nlohmann::json&, const ObjectReader& r, T& record) const {
    const nlohmann::json* v = r.Find(key);
    record.*field = !v || v->is_null() ? "" : v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return {};
  }
  template <class T>
  void Write(Writer& w, const T& record) const {
    const std::string& raw = record.*field;
    w.Key(key);
    if (raw.empty()) w.Null();
    else w.Raw(raw);
  }
};

template <class Owner>
constexpr RawMemberOf<Owner> RawMember(std::string_view key, std::string Owner::*field) {
  return {key, field};
}

// The members of a described base record, read and written in its place in
// the list. Reading errors name the base record, as its own reading does.
template <class B>
struct BaseOf {
  template <class T>
  Status Read(const nlohmann::json& j, const ObjectReader&, T& record) const {
    return B::kJSON.ReadMembers(j, static_cast<B&>(record));
  }
  template <class T>
  void Write(Writer& w, const T& record) const {
    B::kJSON.WriteMembers(w, static_cast<const B&>(record));
  }
};

template <class B>
constexpr BaseOf<B> Base() {
  return {};
}

// The description of record T: its name in reading errors and its members.
template <class T, class... Members>
class RecordOf {
 public:
  constexpr RecordOf(std::string_view name, Members... members) : name_(name), members_(members...) {}

  std::string_view Name() const { return name_; }

  // `j` is an object or null (null reads as a record of empty members).
  Result<T> Read(const nlohmann::json& j) const {
    T out{};
    QZ_RETURN_IF_ERROR(ReadMembers(j, out));
    return out;
  }

  Status ReadMembers(const nlohmann::json& j, T& out) const {
    QZ_ASSIGN_OR_RETURN(ObjectReader r, ObjectReader::Of(j, name_));
    Status status;
    std::apply([&](const auto&... m) { (void)((status = m.Read(j, r, out)) && ...); }, members_);
    return status;
  }

  void Write(Writer& w, const T& record) const {
    w.BeginObject();
    WriteMembers(w, record);
    w.EndObject();
  }

  void WriteMembers(Writer& w, const T& record) const {
    std::apply([&](const auto&... m) { (m.Write(w, record), ...); }, members_);
  }

 private:
  std::string_view name_;
  std::tuple<Members...> members_;
};

template <class T, class... Members>
constexpr RecordOf<T, Members...> Record(std::string_view name, Members... members) {
  return RecordOf<T, Members...>(name, members...);
}

}  // namespace qz::json
