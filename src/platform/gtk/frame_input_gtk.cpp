// The frame-input script and its reports.
#include "platform/gtk/frame_input_gtk.hpp"

#include <string>

#include "base/log.hpp"
#include "velmar_platform_gtk_scripts/gtk_scripts.hpp"

namespace velmar::gtk {
namespace {

// The world's name keeps it apart from the page's own (unnamed) world.
constexpr const char* kWorld = "velmar-frame-input";

}  // namespace

// Script and handler must name the same world: a handler registered in one world is not visible to
// scripts of another, the page's own included.
void install_frame_input_script(WebKitUserContentManager* manager) {
  const std::string source(scripts::frame_input_text());
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // Fails when this manager already has a handler of that name in this world; the script added
  // above stays in either case.
  if (!webkit_user_content_manager_register_script_message_handler_in_world(
          manager, kFrameInputHandler, kWorld)) {
    log::warning("cannot register the frame-input handler: no page may open other programs");
  }
}

std::optional<platform::FrameInput> parse_frame_input(std::string_view message) {
  using Kind = platform::FrameInput::Kind;
  platform::FrameInput input;
  const auto space = message.find(' ');
  // Without a space this is the whole message, so a bare "began" gets past the kind test and is
  // turned down further on.
  const std::string_view kind = message.substr(0, space);
  if (kind == "began") {
    input.kind = Kind::Began;
  } else if (kind == "ended") {
    input.kind = Kind::Ended;
  } else if (kind == "focused") {
    input.kind = Kind::Focused;
  } else {
    return std::nullopt;
  }
  // The npos test comes first because npos + 4 would wrap to 3. At least one character of origin
  // is required: in "focused 0 x" the space is at 7, the flag at 8 and the origin at 10, and 11
  // characters just suffice.
  if (space == std::string_view::npos || message.size() < space + 4) return std::nullopt;
  const std::string_view top = message.substr(space + 1, 2);
  if (top != "1 " && top != "0 ") return std::nullopt;
  input.top_frame = top[0] == '1';
  input.origin = std::string(message.substr(space + 3));
  return input;
}

}  // namespace velmar::gtk
