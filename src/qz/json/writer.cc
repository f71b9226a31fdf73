/*
 * Builds JSON text by appending to one string. Key and the value methods first call BeforeValue,
 * which places commas and line breaks from two pieces of state: a stack with one entry per open
 * object or array, and a flag set between a key and its value. Inside an object each value needs a
 * Key before it, and each Begin needs its End, which pops the stack without checking it. Quote and
 * FormatDouble are stateless helpers for text and numbers, and Generic replays a whole nlohmann
 * tree through the same methods.
 */
#include "qz/json/writer.h"

#include <charconv>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "qz/unicode/utf8.h"

namespace qz::json {
namespace {

// ASCII that JSON text carries unescaped here.
constexpr bool isPlain(unsigned char c) {
  // Leaving out <, > and & makes Quote escape them, so a string placed inside an HTML page can't
  // open a tag or entity there.
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

}  // namespace

std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    // Runs of characters written as they are (all of base64 text) go in one
    // piece.
    size_t plain = i;
    while (plain < text.size() && isPlain(static_cast<unsigned char>(text[plain]))) ++plain;
    out.append(text.substr(i, plain - i));
    i = plain;
    if (i == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '"') {
        out += "\\\"";
      } else if (c == '\\') {
        out += "\\\\";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    auto [rune, size] = unicode::DecodeRune(text.substr(i));
    // Size 1 marks a byte that does not decode. It is replaced, and decoding resumes at the very
    // next byte. The same rune with a larger size was really in the text and is copied as it
    // stands.
    if (rune == unicode::kRuneError && size == 1) {
      out += "\\ufffd";
    } else if (rune == 0x2028 || rune == 0x2029) {
      // Valid in JSON, but older JavaScript treats these two separators as line ends, which may
      // not occur raw in a string literal.
      out += rune == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.substr(i, size));
    }
    i += size;
  }
  out += '"';
  return out;
}

std::string FormatDouble(double value) {
  // JSON has no notation for infinities or NaN.
  if (!std::isfinite(value)) return "null";
  // The shortest digits that read back to the same double, in scientific form.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, end);
  size_t e = sci.find('e');
  int exponent = std::stoi(sci.substr(e + 1));
  double magnitude = std::fabs(value);
  // Very small and very large values keep the exponent: 1e21 is written "1e+21", while 1e20 is
  // written out in full. Zero is excluded because it would otherwise count as very small.
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    // "1e-07" -> "1e-7": the exponent has no leading zero.
    std::string mantissa = sci.substr(0, e);
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    return mantissa + "e" + (exponent < 0 ? "-" : "+") + digits;
  }
  // Fixed notation from the same digits.
  std::string sign = sci[0] == '-' ? "-" : "";
  std::string digits;
  for (size_t i = sign.size(); i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  // The digits hold no point, so this says where it goes. 123.45 is 1.2345e+02: digits 12345,
  // point 3. For 0.00123 the point is -2, which puts two zeros before 123; for 1500 it is 4, which
  // adds two zeros after 15.
  int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) return sign + "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  if (static_cast<size_t>(point) >= digits.size())
    return sign + digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  return sign + digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
}

// Indents by the number of levels open now, so the End methods pop theirs first and the closing
// bracket lines up with the line that opened it.
void Writer::NewLine() {
  out_ += '\n';
  for (size_t i = 0; i < levels_.size(); ++i) out_ += indent_;
}

void Writer::BeforeValue() {
  // The key has already placed the comma and line break for its member, so the value follows
  // directly.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (!levels_.back().first) out_ += ',';
  levels_.back().first = false;
  if (!indent_.empty()) NewLine();
}

Writer& Writer::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({});
  return *this;
}

Writer& Writer::EndObject() {
  // Still set if nothing was written inside; the brackets then stay together as "{}" even with
  // indentation on.
  bool empty = levels_.back().first;
  levels_.pop_back();
  if (!indent_.empty() && !empty) NewLine();
  out_ += '}';
  return *this;
}

Writer& Writer::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({});
  return *this;
}

Writer& Writer::EndArray() {
  bool empty = levels_.back().first;
  levels_.pop_back();
  if (!indent_.empty() && !empty) NewLine();
  out_ += ']';
  return *this;
}

Writer& Writer::Key(std::string_view key) {
  BeforeValue();
  out_ += Quote(key);
  out_ += indent_.empty() ? ":" : ": ";
  // Set only after BeforeValue has run for the key itself, which would otherwise take the key for
  // a value and leave out the comma.
  afterKey_ = true;
  return *this;
}

Writer& Writer::String(std::string_view value) {
  BeforeValue();
  out_ += Quote(value);
  return *this;
}

Writer& Writer::Int(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::Uint(uint64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::Double(double value) {
  BeforeValue();
  out_ += FormatDouble(value);
  return *this;
}

Writer& Writer::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

Writer& Writer::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

// The text goes in unchecked and is not indented again, so it must be exactly one complete JSON
// value.
Writer& Writer::Raw(std::string_view json) {
  BeforeValue();
  out_.append(json);
  return *this;
}

// Recurses once per nesting level, so the depth of the value sets the stack use; Parse limits that
// for values read from text.
Writer& Writer::Generic(const nlohmann::json& value) {
  using nlohmann::json;
  switch (value.type()) {
    case json::value_t::object: {
      // nlohmann's object map already orders keys bytewise.
      BeginObject();
      for (const auto& [k, v] : value.items()) {
        Key(k);
        Generic(v);
      }
      return EndObject();
    }
    case json::value_t::array:
      BeginArray();
      for (const auto& v : value) Generic(v);
      return EndArray();
    case json::value_t::string:
      return String(value.get_ref<const std::string&>());
    case json::value_t::boolean:
      return Bool(value.get<bool>());
    case json::value_t::number_integer:
      // Integers pass through double here and lose digits beyond 2^53: 18446744073709551615 is
      // written as 18446744073709552000. Int and Uint write the exact digits.
      return Double(static_cast<double>(value.get<int64_t>()));
    case json::value_t::number_unsigned:
      return Double(static_cast<double>(value.get<uint64_t>()));
    case json::value_t::number_float:
      return Double(value.get<double>());
    default:
      return Null();
  }
}

}  // namespace qz::json
