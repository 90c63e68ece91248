// The per-run invoke key.
#include "shell/bridge/invoke_key.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace velmar {
namespace {

TEST(InvokeKeyTest, TwentyZ85CharactersFreshEachDraw) {
  constexpr std::string_view kZ85 =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  auto first = draw_invoke_key();
  auto second = draw_invoke_key();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(first->size(), 20u);
  for (char c : *first) EXPECT_NE(kZ85.find(c), std::string_view::npos) << c;
  // 128 random bits: equal draws mean the random source is not used.
  EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace velmar
