// The one place that knows how this program writes JSON: compact records
// with members in their documented order, Go-compatible string escaping,
// generic values with sorted keys and every number as a double.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qz::json {

class Writer;

// A record writes itself from its member description (record.h), or with
// `void WriteJSON(json::Writer&) const`.
template <class T>
concept Writable = requires(const T& t, Writer& w) { t.WriteJSON(w); } ||
                   requires(const T& t, Writer& w) { T::kJSON.Write(w, t); };

// The JSON string literal of the text, with its quotes: <, >, & and
// U+2028/U+2029 escaped, invalid UTF-8 replaced by \ufffd.
std::string Quote(std::string_view text);

// The shortest text that reads back to the same double; exponent form for
// magnitudes below 1e-6 or from 1e21 (1e+21, 1e-7).
std::string FormatDouble(double value);

class Writer {
 public:
  // Compact by default. With an indent unit, every member and element goes
  // on its own line (the configuration file uses a tab).
  explicit Writer(std::string indent = "") : indent_(std::move(indent)) {}

  Writer& BeginObject();
  Writer& EndObject();
  Writer& BeginArray();
  Writer& EndArray();
  Writer& Key(std::string_view key);

  Writer& String(std::string_view value);
  Writer& Int(int64_t value);
  Writer& Uint(uint64_t value);
  Writer& Double(double value);
  Writer& Bool(bool value);
  Writer& Null();
  // A value that is already JSON text, inserted as it stands.
  Writer& Raw(std::string_view json);
  // A generic value: object keys sorted bytewise, numbers as doubles.
  Writer& Generic(const nlohmann::json& value);

  Writer& Value(std::string_view v) { return String(v); }
  Writer& Value(const std::string& v) { return String(v); }
  Writer& Value(const char* v) { return String(v); }
  Writer& Value(bool v) { return Bool(v); }
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Writer& Value(T v) {
    if constexpr (std::is_signed_v<T>) return Int(v);
    else return Uint(v);
  }
  Writer& Value(double v) { return Double(v); }
  template <Writable T>
  Writer& Value(const T& record) {
    if constexpr (requires { record.WriteJSON(*this); }) record.WriteJSON(*this);
    else T::kJSON.Write(*this, record);
    return *this;
  }
  template <class T>
  Writer& Value(const std::vector<T>& list) {
    BeginArray();
    for (const auto& v : list) Value(v);
    return EndArray();
  }
  // A map as an object, its keys in their sorted order.
  template <class T>
  Writer& Value(const std::map<std::string, T>& map) {
    BeginObject();
    for (const auto& [key, v] : map) Member(key, v);
    return EndObject();
  }
  // An absent list is written as null, an empty one as [].
  template <class T>
  Writer& Value(const std::optional<T>& v) {
    if (!v) return Null();
    return Value(*v);
  }

  template <class T>
  Writer& Member(std::string_view key, const T& value) {
    Key(key);
    return Value(value);
  }

  const std::string& str() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void BeforeValue();
  void NewLine();

  struct Level {
    bool first = true;
  };
  std::string out_;
  std::string indent_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// The compact JSON text of a record or value.
template <class T>
std::string Encode(const T& value) {
  Writer w;
  w.Value(value);
  return w.Take();
}

}  // namespace qz::json
