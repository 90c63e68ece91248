// What a window and its web view are made with. The shell resolves every
// choice here; the platform receives these records, never the WindowSpec.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "context/shell_config.hpp"
#include "context/window_spec.hpp"
#include "platform/platform.hpp"

namespace velmar {

// The shell's custom schemes: local content and the page bridge's invokes.
inline constexpr const char* kLocalContentScheme = "deskhost";
inline constexpr const char* kInvokeScheme = "ipc";
// The message channel page scripts post invokes to when the scheme fails
// (ipc_channel.js names it too).
inline constexpr const char* kMessageChannel = "ipc";
// The shell has no new-window handler: every request for one is declined.
inline constexpr bool kOpensNewWindows = false;

// The hosted application's origin: the content address's, when it is a web
// address. Its pages alone may notify, and its frames count as its own.
std::optional<std::string> app_origin(const ShellConfig& config);

// The window's own options. Its size is clamped to its limits and, when the
// spec asks to prevent overflow, to `work_area` less the spec's margin.
platform::WindowOptions window_options(const WindowSpec& spec,
                                       std::optional<std::pair<double, double>> work_area);

// The web view's options: the spec's choices and the shell's fixed settings.
// `agent_platform` is the platform's user-agent token.
platform::WebViewOptions web_view_options(const WindowSpec& spec,
                                          const std::string& agent_platform);

// What the context menu offers: nothing that would do nothing.
platform::ContextMenuOffers context_menu_offers();

}  // namespace velmar
