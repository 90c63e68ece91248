// The JSON check against the JSON reader: never more lenient, and the same
// verdict on ordinary texts.
#include "base/json_check.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace velmar {
namespace {

bool reader_accepts(const std::string& text) {
  try {
    const auto document = nlohmann::json::parse(text);
    return !document.is_discarded();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

TEST(JsonCheckTest, AgreesWithTheReader) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    std::string text;
    bool json;
  } cases[] = {
      {"{}", true},
      {" [1, -0, 0.5e+3, 2E-2, \"a\\u00e9\\ud83d\\ude00\\n\", true, false, null] ", true},
      {"{\"k\": [{}, {\"\": []}], \"\xc3\xa9\xf0\x9f\x98\x80\": \"\\\"\\\\\\/\\b\\f\\r\\t\"}", true},
      {"\"x\"", true},
      {"12345678901234567890123", true},  // beyond 64 bits: read as a double
      {"-1.7976931348623157e308", true},
      {deep, true},
      {"", false},
      {" ", false},
      {"[", false},
      {"]", false},
      {deep.substr(0, deep.size() - 1), false},
      {"[1,]", false},
      {"[,1]", false},
      {"{\"a\"}", false},
      {"{\"a\":1,}", false},
      {"{1:2}", false},
      {"{\"a\":1}}", false},
      {"[1] x", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"-", false},
      {"1e", false},
      {"+1", false},
      {"1e999", false},
      {"-1e999", false},
      {"{\"a\":[1e999]}", false},
      {"1" + std::string(400, '0'), false},
      {"\"\x01\"", false},
      {std::string("\"a\0b\"", 5), false},
      {"\"\xff\"", false},
      {"\"\xc0\xaf\"", false},          // overlong
      {"\"\xed\xa0\x80\"", false},      // an encoded surrogate
      {"\"\xf4\x90\x80\x80\"", false},  // beyond U+10FFFF
      {"\"\xe2\x82\"", false},          // cut short
      {"\"\\ud800\"", false},
      {"\"\\udc00\"", false},
      {"\"\\ud800\\u0041\"", false},
      {"\"\\u12\"", false},
      {"\"\\u+123\"", false},
      {"\"\\x\"", false},
      {"\"abc", false},
      {"tru", false},
      {"nul", false},
      {"True", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(reader_accepts(c.text), c.json);
    EXPECT_EQ(is_json_text(c.text), c.json);
  }
}

TEST(JsonCheckTest, LeavesRareFormsToTheReader) {
  // The reader also takes these; the check need not, but must never take more.
  for (const std::string text : {"\xef\xbb\xbf{}", "1e-400"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(reader_accepts(text));
    EXPECT_FALSE(is_json_text(text));
  }
}

}  // namespace
}  // namespace velmar
