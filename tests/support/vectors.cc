#include "support/vectors.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace qz::testing {

nlohmann::json LoadVectors(std::string_view name) {
  std::string path = std::string(QZ_VECTORS_DIR) + "/" + std::string(name);
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json vectors = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (vectors.is_discarded()) {
    ADD_FAILURE() << path << " is not valid JSON";
    return nullptr;
  }
  return vectors;
}

nlohmann::json VectorList(std::string_view file, std::string_view list, std::string_view having) {
  nlohmann::json vectors = LoadVectors(file);
  if (!vectors.is_object()) return nlohmann::json::array();
  auto found = vectors.find(std::string(list));
  if (found == vectors.end()) {
    ADD_FAILURE() << file << " has no list \"" << list << "\"";
    return nlohmann::json::array();
  }
  if (!(found->is_array() || found->is_object()) || found->empty()) {
    ADD_FAILURE() << "the list \"" << list << "\" of " << file << " holds no vectors";
    return nlohmann::json::array();
  }
  if (having.empty()) return *found;
  nlohmann::json chosen = nlohmann::json::array();
  for (const auto& v : *found)
    if (v.is_object() && v.contains(std::string(having))) chosen.push_back(v);
  if (chosen.empty()) ADD_FAILURE() << "no vector of the list \"" << list << "\" of " << file << " holds " << having;
  return chosen;
}

std::string FromHex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) {
    ADD_FAILURE() << "odd number of hex digits: \"" << hex << "\"";
    return "";
  }
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = nibble(hex[i]), low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) {
      ADD_FAILURE() << "not a hex digit at " << (high < 0 ? i : i + 1) << " of \"" << hex << "\"";
      return "";
    }
    out += static_cast<char>(high << 4 | low);
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace qz::testing
