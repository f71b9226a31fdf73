// The JSON reader and writer together: any text that reads writes as a
// text that reads back to the same value (the writer's first pass may
// change numbers to doubles and reorder keys; after that nothing may
// change). Every string the writer quotes reads back as a
// string, and a time reads back from the text it writes.
#include "fuzz/fuzz_input.h"
#include "qz/json/reader.h"
#include "qz/json/time.h"
#include "qz/json/writer.h"

namespace {

std::string writeGeneric(const nlohmann::json& value) {
  qz::json::Writer w;
  w.Generic(value);
  return w.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = qz::fuzz::AsText(data, size);
  (void)qz::json::NestingWithin(text, 32);
  if (auto value = qz::json::Parse(text)) {
    std::string once = writeGeneric(*value);
    auto reread = qz::json::Parse(once);
    QZ_FUZZ_CHECK(reread.has_value());
    // Compared as values: the reader takes "-0" for the integer 0, which
    // equals the -0.0 that the writer wrote it from.
    auto twice = qz::json::Parse(writeGeneric(*reread));
    QZ_FUZZ_CHECK(twice.has_value() && *twice == *reread);
    // Indented text reads as the same value.
    qz::json::Writer indented("\t");
    indented.Generic(*reread);
    auto fromIndented = qz::json::Parse(indented.str());
    QZ_FUZZ_CHECK(fromIndented.has_value() && *fromIndented == *reread);
  }
  auto quoted = qz::json::Parse(qz::json::Quote(text));
  QZ_FUZZ_CHECK(quoted.has_value() && quoted->is_string());
  // A time reads back from its own text as the same time.
  if (auto time = qz::json::Time::ParseRFC3339(text)) {
    std::string formatted = time->FormatRFC3339();
    auto again = qz::json::Time::ParseRFC3339(formatted);
    QZ_FUZZ_CHECK(again.has_value() && again->FormatRFC3339() == formatted);
    (void)time->FormatHuman();
  }
  return 0;
}
