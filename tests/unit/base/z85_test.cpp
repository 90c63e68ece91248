// Z85 encoding.
#include "base/z85.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar {
namespace {

// Checks that Z85 encoding turns four bytes into five characters, gives an empty result for empty
// input, and refuses lengths that are not a multiple of four.
TEST(Z85Encode, ReferenceVectors) {
  // Four bytes are read as one big-endian number and written in base 85. The value 85 is 1 * 85 +
  // 0, hence "00010", while 1 gives "00001".
  const std::pair<std::vector<unsigned char>, std::string> rows[] = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
      {{}, ""},
      {{0, 0, 0, 0}, "00000"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      {{0, 0, 0, 1}, "00001"},
      {{0, 0, 0, 85}, "00010"},
  };
  for (const auto& [bytes, text] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(z85_encode(bytes), text);
  }
}

TEST(Z85Encode, SixteenBytesGiveTwentyCharactersOfTheAlphabet) {
  std::vector<unsigned char> key(16);
  // The cast keeps the low eight bits, so the last byte is 15 * 37 + 11 = 566, stored as 54.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 37 + 11);
  auto text = z85_encode(key);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 20u);
  EXPECT_EQ(text->find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    ".-:+=^!/*?&<>()[]{}@%$#"),
            std::string::npos);
}

TEST(Z85Encode, RejectsLengthsNotAMultipleOfFour) {
  for (std::size_t n : {1u, 2u, 3u, 5u, 15u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(z85_encode(std::vector<unsigned char>(n)), std::nullopt);
  }
}

}  // namespace
}  // namespace velmar
