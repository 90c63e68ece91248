// Resolving a WindowSpec into what the platform makes.
#include "shell/window/window_setup.hpp"

#include <algorithm>

#include "base/url.hpp"
#include "shell/window/user_agent.hpp"
#include "shell/window/window_rules.hpp"

namespace velmar {
namespace {

// Developer tools never open: the hosted application is not to be inspected
// or scripted from outside (automation has its own switch).
constexpr bool kDeveloperTools = false;

}  // namespace

std::optional<std::string> app_origin(const ShellConfig& config) {
  auto base = Url::parse(base_address(config));
  if (!base || (base->scheme != "https" && base->scheme != "http")) return std::nullopt;
  return base->origin();
}

platform::WindowOptions window_options(const WindowSpec& spec,
                                       std::optional<std::pair<double, double>> work_area) {
  platform::WindowOptions options;
  options.label = spec.label;
  options.title = spec.title;
  std::tie(options.width, options.height) = initial_inner_size(spec);
  if (spec.preventOverflow && work_area) {
    Margin margin{};
    bool enabled = true;
    if (const auto* flag = std::get_if<bool>(&*spec.preventOverflow)) enabled = *flag;
    if (const auto* given = std::get_if<Margin>(&*spec.preventOverflow)) margin = *given;
    if (enabled) {
      options.width = std::min(options.width, work_area->first - margin.width);
      options.height = std::min(options.height, work_area->second - margin.height);
    }
  }
  if (spec.x && spec.y && !spec.center) options.position = std::make_pair(*spec.x, *spec.y);
  options.min_width = spec.minWidth;
  options.min_height = spec.minHeight;
  options.max_width = spec.maxWidth;
  options.max_height = spec.maxHeight;
  options.parent = spec.parent;
  options.visible = spec.visible;
  options.focus = spec.focus;
  options.focusable = spec.focusable;
  options.maximized = spec.maximized;
  options.fullscreen = spec.fullscreen;
  options.resizable = spec.resizable;
  options.minimizable = spec.minimizable;
  options.maximizable = spec.maximizable;
  options.closable = spec.closable;
  options.decorated = spec.decorations;
  options.always_on_top = spec.alwaysOnTop;
  options.always_on_bottom = spec.alwaysOnBottom;
  options.skip_taskbar = spec.skipTaskbar;
  options.on_all_workspaces = spec.visibleOnAllWorkspaces;
  options.file_drops = spec.dragDropEnabled;
  options.window_class = spec.windowClassname;
  if (spec.theme) options.dark = *spec.theme == Theme::Dark;
  // The window shows it too, wherever the web view does not cover it.
  options.background = spec.backgroundColor;
  return options;
}

platform::WebViewOptions web_view_options(const WindowSpec& spec,
                                          const std::string& agent_platform) {
  platform::WebViewOptions options;
  if (spec.userAgent) options.user_agent = user_agent_for_platform(*spec.userAgent, agent_platform);
  options.background = spec.backgroundColor;
  options.javascript = !spec.javascriptDisabled;
  options.developer_tools = kDeveloperTools;
  // Keyboard users reach links with Tab, as in a browser.
  options.tab_to_links = true;
  // A stray swipe would leave the application for the previous page.
  options.swipe_navigation = false;
  // The application plays its own sounds (calls, alerts) without a click first.
  options.autoplay = true;
  options.proxy = spec.proxyUrl;
  // Calls, voice messages and a camera preview: pages may ask for the devices
  // (the user answers, shell/consent/), and talk peer to peer where the web
  // view was built with it.
  options.media_streams = true;
  options.webrtc = true;
  options.mock_capture_devices = mock_capture_devices_requested();
  return options;
}

platform::ContextMenuOffers context_menu_offers() {
  // New windows are declined and developer tools never open.
  return {.new_windows = kOpensNewWindows, .developer_tools = kDeveloperTools};
}

}  // namespace velmar
