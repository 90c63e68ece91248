// Pasted images: what the shell reads from the clipboard when the user
// pastes, and how the page gets it (paste.cpp says why).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace velmar {

// The largest image handed to a page: a full-screen screenshot of a large
// display is a few megabytes; a bigger image is left to the web view's own paste.
inline constexpr std::size_t kPastedImageLimit = 16 * 1024 * 1024;

// The page a paste goes to.
struct PastePage {
  std::string origin;         // the main frame's origin, "null" when opaque or unknown
  std::string window_origin;  // the window's own site
  bool builtin_page = false;  // the shell's own page stands in for the site
};

// The clipboard type to read before the web view pastes, or nothing to let
// the web view paste alone.
std::optional<std::string> pasted_image_type(const std::vector<std::string>& offered,
                                             const PastePage& page);

// The script for the shell's world that gives the page's next paste event the
// image, or nothing (with a log line) when the image cannot be handed over.
std::optional<std::string> pasted_image_script(platform::PasteSource source,
                                               const std::string& type,
                                               const std::optional<std::string>& bytes);

// The script for the shell's world that ends a menu paste: an image not taken
// by then is dropped.
std::string paste_over_script();

// The script that carries pasted images into the main frame's paste events.
platform::UserScript paste_image_script();

}  // namespace velmar
