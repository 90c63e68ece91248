// WindowIcon: the application's default window icon as raw pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace velmar {

// 8-bit RGBA, left to right, rows top to bottom, no padding:
// rgba.size() == width * height * 4.
struct WindowIcon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WindowIcon&, const WindowIcon&) = default;
};

// The compiled-in icon: 512 x 512, every pixel opaque.
WindowIcon compiled_window_icon();

}  // namespace velmar
