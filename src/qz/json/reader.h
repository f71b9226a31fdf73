// Reading JSON into records. Unknown members are ignored; null reads as
// absent (empty text, zero, no list); a member of the wrong JSON type, or a
// number with a fraction or out of range for an integer field, is an error.
// Member names match exactly, else without regard to ASCII case.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/error.h"

namespace qz::json {

// A record reads itself from its member description (record.h), or with
// `static Result<T> FromJSON(const nlohmann::json&)`; the value it gets is
// an object or null.
template <class T>
concept Described = requires(const nlohmann::json& j) {
  { T::kJSON.Read(j) } -> std::same_as<Result<T>>;
};
template <class T>
concept Readable = Described<T> || requires(const nlohmann::json& j) {
  { T::FromJSON(j) } -> std::same_as<Result<T>>;
};

// Reads an object (or null) as a record.
template <Readable T>
Result<T> Read(const nlohmann::json& j) {
  if constexpr (Described<T>) return T::kJSON.Read(j);
  else return T::FromJSON(j);
}

// The deepest nesting Parse accepts: far deeper than any record nests.
// Copying or writing a value recurses once per level, so a deeper text
// could exhaust the stack later on.
inline constexpr int kMaxParseDepth = 1000;

// Parses JSON text; syntax errors, and nesting deeper than kMaxParseDepth,
// become error values.
Result<nlohmann::json> Parse(std::string_view text);

// Whether no array or object in the text lies more than `maxDepth` levels
// deep, found without parsing. Brackets inside strings do not count; the
// text need not be valid JSON.
bool NestingWithin(std::string_view text, int maxDepth);

// The name of a JSON value's type as error messages give it ("string", ...).
std::string TypeName(const nlohmann::json& value);

// Reads one non-null JSON value into a field; `where` names the field in
// error messages ("UserAuth.iterations").
Status ReadValue(const nlohmann::json& v, std::string& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, bool& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, int64_t& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, int32_t& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, uint64_t& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, uint32_t& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, uint8_t& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, double& out, std::string_view where);
Status ReadValue(const nlohmann::json& v, nlohmann::json& out, std::string_view where);

std::unexpected<Error> TypeError(const nlohmann::json& v, std::string_view where,
                                 std::string_view want);

template <Readable T>
Status ReadValue(const nlohmann::json& v, T& out, std::string_view where) {
  if (!v.is_object()) return TypeError(v, where, "object");
  QZ_ASSIGN_OR_RETURN(out, Read<T>(v));
  return {};
}

template <class T>
Status ReadValue(const nlohmann::json& v, std::vector<T>& out, std::string_view where) {
  if (!v.is_array()) return TypeError(v, where, "array");
  out.clear();
  out.reserve(v.size());
  for (const auto& element : v) {
    T item{};
    if (!element.is_null()) QZ_RETURN_IF_ERROR(ReadValue(element, item, where));
    out.push_back(std::move(item));
  }
  return {};
}

// An object read as a map from its member names to values of one type.
template <class T>
Status ReadValue(const nlohmann::json& v, std::map<std::string, T>& out, std::string_view where) {
  if (!v.is_object()) return TypeError(v, where, "object");
  out.clear();
  for (const auto& [key, element] : v.items()) {
    T item{};
    if (!element.is_null()) QZ_RETURN_IF_ERROR(ReadValue(element, item, std::string(where) + "." + key));
    out.insert_or_assign(key, std::move(item));
  }
  return {};
}

template <class T>
Status ReadValue(const nlohmann::json& v, std::optional<T>& out, std::string_view where) {
  T value{};
  QZ_RETURN_IF_ERROR(ReadValue(v, value, where));
  out = std::move(value);
  return {};
}

class ObjectReader {
 public:
  // `value` must be an object or null (null reads as an object without
  // members); anything else is an error naming `record`.
  static Result<ObjectReader> Of(const nlohmann::json& value, std::string_view record);

  // Reads a member into a field. Absent or null leaves the field empty:
  // "", 0, false, an empty list, or no value for an optional.
  template <class T>
  Status Read(std::string_view key, T& out) const {
    const nlohmann::json* v = Find(key);
    if (!v || v->is_null()) {
      out = T{};
      return {};
    }
    return ReadValue(*v, out, record_ + "." + std::string(key));
  }

  // Whether the member is present (null counts as present).
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  const nlohmann::json* Find(std::string_view key) const;

 private:
  ObjectReader(const nlohmann::json* object, std::string record)
      : object_(object), record_(std::move(record)) {}

  const nlohmann::json* object_;  // null for a JSON null
  std::string record_;
};

// Parses the text and reads it as a record.
template <Readable T>
Result<T> Decode(std::string_view text) {
  QZ_ASSIGN_OR_RETURN(auto value, Parse(text));
  if (!value.is_object() && !value.is_null())
    return TypeError(value, "value", "object");
  return Read<T>(value);
}

}  // namespace qz::json
