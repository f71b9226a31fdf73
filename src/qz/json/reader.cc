/*
 * Turns JSON text into nlohmann values and copies those into typed fields, with failures returned
 * as error values, not exceptions. Text enters through Parse, which measures the nesting before it
 * builds a tree. A record then wraps the tree in an ObjectReader, whose Find locates a member, and
 * the ReadValue overload for the field's type checks and stores it. ObjectReader keeps a pointer
 * into the tree, so the parsed value must outlive it.
 */
#include "qz/json/reader.h"

#include <cmath>
#include <limits>

#include "qz/ascii.h"

namespace qz::json {

bool NestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Without the skip, the text "a\"[" would seem to end at its second quote, and the bracket
      // after it would be counted.
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer need not match its opener. Depth stops at zero so that stray closers can't offset
      // later openers: with maxDepth 2, "]][[[" reaches 3 and fails, where a negative count would
      // end at 1 and pass.
      --depth;
    }
  }
  return true;
}

Result<nlohmann::json> Parse(std::string_view text) {
  if (!NestingWithin(text, kMaxParseDepth))
    return Fail("invalid JSON: nested deeper than " + std::to_string(kMaxParseDepth) + " levels");
  // Parse without exceptions; the error text comes from a second, throwing
  // parse only on the failure path.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Only a failed parse is discarded; the text "null" gives an ordinary null value and returns
  // here.
  if (!value.is_discarded()) return value;
  try {
    nlohmann::json ignored = nlohmann::json::parse(text);
    (void)ignored;
  } catch (const nlohmann::json::exception& e) {
    std::string what = e.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " tag.
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos)
      what.erase(0, close + 2);
    return Fail("invalid JSON: " + what);
  }
  // Reached only if the second parse does not throw; the failure of the first still has to be
  // reported.
  return Fail("invalid JSON");
}

std::string TypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: return "object";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "number";
    // Besides null this takes nlohmann's binary and discarded kinds, which no successfully parsed
    // text contains.
    default: return "null";
  }
}

// A number found where text belongs gives "json: cannot unmarshal number into SRPResponse.userB of
// type string".
std::unexpected<Error> TypeError(const nlohmann::json& v, std::string_view where,
                                 std::string_view want) {
  return Fail("json: cannot unmarshal " + TypeName(v) + " into " + std::string(where) +
              " of type " + std::string(want));
}

// Null is a type error here, so callers deal with it first. On an error the field keeps its old
// value, as in the other scalar overloads.
Status ReadValue(const nlohmann::json& v, std::string& out, std::string_view where) {
  if (!v.is_string()) return TypeError(v, where, "string");
  out = v.get_ref<const std::string&>();
  return {};
}

Status ReadValue(const nlohmann::json& v, bool& out, std::string_view where) {
  if (!v.is_boolean()) return TypeError(v, where, "bool");
  out = v.get<bool>();
  return {};
}

namespace {

// Integers must be written without fraction or exponent and fit the field.
template <class T>
Status ReadInteger(const nlohmann::json& v, T& out, std::string_view where, std::string_view type) {
  // This test must come first: is_number_integer is also true for unsigned values, and reading
  // 18446744073709551615 as int64_t would turn it into -1.
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    // For uint8_t, 255 passes and 256 is refused. The cast keeps both sides of the comparison
    // unsigned.
    if (n > static_cast<uint64_t>(std::numeric_limits<T>::max())) return TypeError(v, where, type);
    out = static_cast<T>(n);
    return {};
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      // The sign is tested before the cast, since -1 would become 18446744073709551615 and pass as
      // a valid uint64_t.
      if (n < 0 || static_cast<uint64_t>(n) > std::numeric_limits<T>::max())
        return TypeError(v, where, type);
    } else {
      if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
        return TypeError(v, where, type);
    }
    out = static_cast<T>(n);
    return {};
  }
  // Floats end here even when whole, such as 1.0 or 1e3, and so do integers too long for 64 bits,
  // which nlohmann parses as floats.
  return TypeError(v, where, type);
}

}  // namespace

Status ReadValue(const nlohmann::json& v, int64_t& out, std::string_view where) {
  return ReadInteger(v, out, where, "int64");
}
Status ReadValue(const nlohmann::json& v, int32_t& out, std::string_view where) {
  return ReadInteger(v, out, where, "int32");
}
Status ReadValue(const nlohmann::json& v, uint64_t& out, std::string_view where) {
  return ReadInteger(v, out, where, "uint64");
}
Status ReadValue(const nlohmann::json& v, uint32_t& out, std::string_view where) {
  return ReadInteger(v, out, where, "uint32");
}
Status ReadValue(const nlohmann::json& v, uint8_t& out, std::string_view where) {
  return ReadInteger(v, out, where, "uint8");
}

Status ReadValue(const nlohmann::json& v, double& out, std::string_view where) {
  // Integers are accepted too, but beyond 2^53 they may round: 9007199254740993 reads as
  // 9007199254740992.
  if (!v.is_number()) return TypeError(v, where, "float64");
  out = v.get<double>();
  return {};
}

Status ReadValue(const nlohmann::json& v, nlohmann::json& out, std::string_view) {
  out = v;
  return {};
}

Result<ObjectReader> ObjectReader::Of(const nlohmann::json& value, std::string_view record) {
  if (value.is_null()) return ObjectReader(nullptr, std::string(record));
  if (!value.is_object()) return TypeError(value, record, "object");
  return ObjectReader(&value, std::string(record));
}

// An exact match wins over one that differs in case. Among several of the latter the first in
// nlohmann's bytewise key order is taken: a search for "userB" finds "USERB" before "UserB". The
// result points into the tree and is null when nothing matches.
const nlohmann::json* ObjectReader::Find(std::string_view key) const {
  if (!object_) return nullptr;
  auto exact = object_->find(key);
  if (exact != object_->end()) return &*exact;
  for (auto it = object_->begin(); it != object_->end(); ++it)
    if (EqualsIgnoringAsciiCase(it.key(), key)) return &*it;
  return nullptr;
}

}  // namespace qz::json
