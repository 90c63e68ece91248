// The compiled-in window icon, decoded from icons/icon.png at build time.
#include "context/window_icon.hpp"

#include <stdexcept>

#include "velmar_context_icon/window_icon_data.hpp"

namespace velmar {

WindowIcon compiled_window_icon() {
  // The build decodes the PNG at exactly this size (VELMAR_ICON_SIDE from CMake).
  constexpr std::uint32_t side = VELMAR_ICON_SIDE;
  const auto bytes = embedded::window_icon();
  if (bytes.size() != std::size_t{side} * side * 4) {
    throw std::logic_error("compiled-in window icon has the wrong size");
  }
  return WindowIcon{{bytes.begin(), bytes.end()}, side, side};
}

}  // namespace velmar
