// Label, address and size rules for opening windows.
#include "shell/window/window_rules.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/label.hpp"
#include "base/url.hpp"

namespace velmar {

// Settles what a new window needs before any toolkit is involved: its label, address, size and
// position, plus two environment switches. The functions share no state and depend on their
// arguments or the environment alone; those that can refuse return the error in a Result. The
// label check tests the characters first, then the window labels, then the webview labels, so a
// label present in both sets is reported as a window.
Result<void> check_window_label(std::string_view label, const std::set<std::string>& window_labels,
                                const std::set<std::string>& webview_labels) {
  if (!is_valid_label(label)) {
    return fail(ErrorKind::InvalidInput,
                "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  const std::string key(label);
  if (window_labels.contains(key))
    return fail(ErrorKind::Refused, "a window with label `" + key + "` already exists");
  if (webview_labels.contains(key))
    return fail(ErrorKind::Refused, "a webview with label `" + key + "` already exists");
  return {};
}

Result<std::string> resolve_window_address(const WindowUrl& url, std::string_view base) {
  std::string resolved = url.text;
  if (url.kind == WindowUrl::Kind::AppPath) {
    auto base_url = Url::parse(base);
    // The base is parsed for application paths only. A base that does not parse leaves `joined`
    // empty, so it fails with the same error as a bad path.
    auto joined = base_url ? Url::parse(url.text, &*base_url) : std::nullopt;
    if (!joined)
      return fail(ErrorKind::InvalidInput, "cannot resolve application path `" + url.text + "`");
    resolved = joined->href();
  }
  // Checked after the join, so an application path that resolves to a data address is refused too.
  // Text that does not parse is returned unchanged.
  if (auto parsed = Url::parse(resolved); parsed && parsed->scheme == "data") {
    return fail(ErrorKind::InvalidInput, "data URLs are not supported as window addresses");
  }
  return resolved;
}

bool shown_in_web_view(std::string_view scheme, std::initializer_list<std::string_view> own) {
  // "resource" and "webkit-pdfjs-viewer" carry the engine's own pages (the PDF viewer).
  static constexpr std::string_view kWebSchemes[] = {
      "http",       "https",    "about",
      "data",       "blob",     "file",
      "javascript", "resource", "webkit-pdfjs-viewer"};
  return std::ranges::find(kWebSchemes, scheme) != std::end(kWebSchemes) ||
         std::ranges::find(own, scheme) != own.end();
}

bool automation_requested() {
  const char* value = std::getenv("DESKHOST_WEBVIEW_AUTOMATION");
  return value && std::string_view(value) == "true";
}

bool mock_capture_devices_requested() {
  const char* value = std::getenv("VELMAR_TEST_MOCK_CAPTURE_DEVICES");
  return value && std::string_view(value) == "1";
}

std::optional<std::pair<double, double>> centred_position(
    const std::vector<platform::Screen>& screens,
    std::optional<std::pair<double, double>> configured, std::pair<double, double> size) {
  if (screens.empty()) return std::nullopt;
  auto holds = [&configured](const platform::Screen& screen) {
    const platform::Area& b = screen.bounds;
    // The far edges are exclusive: with screens at x 0 and x 1920, each 1920 wide, a window at x
    // 1920 belongs to the second only.
    return configured && configured->first >= b.x && configured->first < b.x + b.width &&
           configured->second >= b.y && configured->second < b.y + b.height;
  };
  auto chosen = std::find_if(screens.begin(), screens.end(), holds);
  if (chosen == screens.end()) {
    chosen = std::find_if(screens.begin(), screens.end(),
                          [](const platform::Screen& screen) { return screen.primary; });
  }
  // `screens` is not empty here, so the first one can be used.
  if (chosen == screens.end()) chosen = screens.begin();
  const platform::Area& area = chosen->work_area;
  // A window of 800 by 600 in a work area of 1920 by 1050 at (0, 30) goes to (560, 255).
  return std::make_pair(area.x + (area.width - size.first) / 2,
                        area.y + (area.height - size.second) / 2);
}

std::pair<double, double> initial_inner_size(const WindowSpec& spec) {
  auto clamp = [](double value, std::optional<double> low, std::optional<double> high) {
    // The minimum is applied last and wins a conflict: 500 with maximum 400 and minimum 600
    // becomes 400, then 600.
    if (high) value = std::min(value, *high);
    if (low) value = std::max(value, *low);
    return value;
  };
  return {clamp(spec.width, spec.minWidth, spec.maxWidth),
          clamp(spec.height, spec.minHeight, spec.maxHeight)};
}

}  // namespace velmar
