// Pasted images.
//
// The web view pastes a PNG or JPEG image into a contenteditable by itself,
// but the page's own paste event carries none of it (no types, items or
// files), so a page's paste handler never sees a pasted screenshot. So on the
// user's own paste (a paste key or Edit > Paste: a page can set off neither,
// and nothing else reads the clipboard), when the clipboard offers such an
// image and no text or file list (which the web view hands the page itself),
// the shell reads the image and arms paste_image.js with it before the web
// view pastes. That script stops the web view's empty paste event before any
// page listener sees it and dispatches in its place one whose clipboardData
// holds the image as a File. The web view's own insertion stays the default
// action of its event: it happens once, unless the page cancels the event it
// got.
//
// Who gets it: only the main frame, and only while it shows the window's own
// site. The script runs in no sub-frame, so a frame embedded in the page,
// whatever its site, never receives the image; pasting inside such a frame
// is left to the web view as before. A page the window navigated to on
// another site gets the web view's paste only.
#include "shell/window/paste.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {
namespace {

// The types a paste of an image may be read as, in order of preference: a
// lossless copy first.
constexpr std::string_view kImageTypes[] = {"image/png", "image/jpeg"};

// Text and file lists, under their MIME and their X11 names: the web view
// gives these to the page's paste event itself.
bool carries_text(const std::string& type) {
  return type.starts_with("text/") || type == "UTF8_STRING" || type == "STRING" || type == "TEXT" ||
         type == "COMPOUND_TEXT";
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kDigits[n >> 18], kDigits[n >> 12 & 63], kDigits[n >> 6 & 63], kDigits[n & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kDigits[n >> 18], kDigits[n >> 12 & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned n =
        static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {kDigits[n >> 18], kDigits[n >> 12 & 63], kDigits[n >> 6 & 63], '='};
  }
  return out;
}

}  // namespace

std::optional<std::string> pasted_image_type(const std::vector<std::string>& offered,
                                             const PastePage& page) {
  if (page.builtin_page || page.origin == "null" || page.origin != page.window_origin)
    return std::nullopt;
  if (std::any_of(offered.begin(), offered.end(), carries_text)) return std::nullopt;
  for (std::string_view type : kImageTypes) {
    if (std::find(offered.begin(), offered.end(), type) != offered.end()) return std::string(type);
  }
  return std::nullopt;
}

std::optional<std::string> pasted_image_script(platform::PasteSource source,
                                               const std::string& type,
                                               const std::optional<std::string>& bytes) {
  if (std::find(std::begin(kImageTypes), std::end(kImageTypes), type) == std::end(kImageTypes))
    return std::nullopt;  // not a type pasted_image_type asks for
  if (!bytes || bytes->empty()) {
    log::warning("paste: the clipboard did not give its " + type + " image; pasting as usual");
    return std::nullopt;
  }
  if (bytes->size() > kPastedImageLimit) {
    log::warning("paste: the " + type + " image on the clipboard is " +
                 std::to_string(bytes->size()) + " bytes, over the limit of " +
                 std::to_string(kPastedImageLimit) + "; the page's paste event does not carry it");
    return std::nullopt;
  }
  // Neither the type nor base64 holds a quote or a backslash.
  const char* by = source == platform::PasteSource::Key ? "true" : "false";
  return "velmarArmPaste(\"" + type + "\", \"" + base64(*bytes) + "\", " + by + ")";
}

std::string paste_over_script() { return "velmarPasteOver()"; }

platform::UserScript paste_image_script() {
  return {std::string(scripts::paste_image_text()), /*main_frame_only=*/true,
          /*shell_world=*/true};
}

}  // namespace velmar
