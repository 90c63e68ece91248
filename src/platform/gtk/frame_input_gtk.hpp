// Which frame handles a user's input: a script in an isolated script world of
// every frame reports it to a message handler of that world alone.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace velmar::gtk {

// The message handler's name, as the script calls it.
inline constexpr const char* kFrameInputHandler = "velmarFrameInput";

// Adds the reporting script and its handler to `manager`; connect
// "script-message-received::velmarFrameInput" to receive the reports.
void install_frame_input_script(WebKitUserContentManager* manager);

// A report as the script sends it, or nothing when it is not one.
std::optional<platform::FrameInput> parse_frame_input(std::string_view message);

}  // namespace velmar::gtk
