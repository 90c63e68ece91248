// The rules for opening a window from a WindowSpec that need no toolkit:
// labels, address resolution and the initial size.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "context/window_spec.hpp"
#include "platform/platform.hpp"

namespace velmar {

// Refuses a label that breaks the character rule or is already taken.
Result<void> check_window_label(std::string_view label, const std::set<std::string>& window_labels,
                                const std::set<std::string>& webview_labels);

// Web and custom-scheme addresses as they are; application paths against
// `base`; `data:` addresses refused.
Result<std::string> resolve_window_address(const WindowUrl& url, std::string_view base);

// True when the web view shows addresses of this scheme itself: the web's own
// schemes, the engine's internal ones, and the shell's `own` custom schemes.
// Any other address (mailto:, tel:, a meeting client's) belongs to another program.
bool shown_in_web_view(std::string_view scheme, std::initializer_list<std::string_view> own);

// True when DESKHOST_WEBVIEW_AUTOMATION is exactly "true".
bool automation_requested();

// True when VELMAR_TEST_MOCK_CAPTURE_DEVICES is exactly "1": the tests' stand-in
// camera and microphone take the place of real ones.
bool mock_capture_devices_requested();

// The given size clamped to the minimum and maximum sizes.
std::pair<double, double> initial_inner_size(const WindowSpec& spec);

// The top-left position that centres a window of `size` in the work area of
// the screen holding `configured` (the position the definition gives), else
// of the primary screen (else of the first); nothing when no screen is known.
std::optional<std::pair<double, double>> centred_position(
    const std::vector<platform::Screen>& screens,
    std::optional<std::pair<double, double>> configured, std::pair<double, double> size);

}  // namespace velmar
