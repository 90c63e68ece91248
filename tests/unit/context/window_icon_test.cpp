// The compiled-in window icon: size, opacity, background and the mark.
#include "context/window_icon.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace velmar {
namespace {

// Reads the compiled-in pixels as rows of four-byte RGBA and checks them by position. The byte
// count must be 512 * 512 * 4 = 1,048,576 before any pixel is read.
TEST(WindowIconTest, OpaqueRgbaOfTheRecordedSize) {
  const WindowIcon icon = compiled_window_icon();
  EXPECT_EQ(icon.width, 512u);
  EXPECT_EQ(icon.height, 512u);
  ASSERT_EQ(icon.rgba.size(), 1'048'576u);
  std::size_t translucent = 0;
  // Alpha is the fourth byte of a pixel, hence the start at 3 and the step of 4.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) translucent += icon.rgba[i] != 255;
  EXPECT_EQ(translucent, 0u);
}

TEST(WindowIconTest, OffWhiteGroundWithADarkMarkInTheMiddle) {
  const WindowIcon icon = compiled_window_icon();
  ASSERT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);
  const auto pixel = [&icon](std::uint32_t x, std::uint32_t y) {
    // Widening y first makes the arithmetic run in size_t. Pixel (511, 0) starts at byte 2044.
    const std::size_t at = (std::size_t{y} * icon.width + x) * 4;
    return std::vector<int>(icon.rgba.begin() + at, icon.rgba.begin() + at + 4);
  };
  const std::vector<int> ground = {251, 250, 244, 255};
  EXPECT_EQ(pixel(0, 0), ground);
  EXPECT_EQ(pixel(511, 0), ground);
  EXPECT_EQ(pixel(0, 511), ground);
  EXPECT_EQ(pixel(511, 511), ground);

  // The centre quarter holds the mark: a good share of dark pixels.
  std::size_t dark = 0, total = 0;
  for (std::uint32_t y = 128; y < 384; ++y) {
    for (std::uint32_t x = 128; x < 384; ++x, ++total) {
      const auto p = pixel(x, y);
      dark += p[0] < 64 && p[1] < 64 && p[2] < 64;
    }
  }
  // The square has 256 * 256 = 65,536 pixels, so between 6,554 and 32,767 must be dark.
  EXPECT_GT(dark, total / 10);
  EXPECT_LT(dark, total / 2);
}

}  // namespace
}  // namespace velmar
