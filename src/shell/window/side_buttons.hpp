// The synthetic page event for a press or release of a side mouse button.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace velmar {

// A script that dispatches "mousedown" or "mouseup" to the element under the
// cursor and evaluates to true unless the page cancelled the event.
std::string side_button_script(const platform::SideButtonEvent& event);

}  // namespace velmar
