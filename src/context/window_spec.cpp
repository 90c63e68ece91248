// The main window's definition and the configuration names of WindowSpec enums.
#include "context/window_spec.hpp"

namespace velmar {

// The spec starts from the WindowSpec defaults, so a setting not assigned here, such as the label
// "main", follows any change made in the header. The address is moved in and tagged as a web
// address without checking its text.
WindowSpec main_window_spec(std::string hosted_url) {
  WindowSpec spec;
  spec.url = WindowUrl::web(std::move(hosted_url));
  spec.title = "velmar";
  spec.width = 1280;
  spec.height = 820;
  // The minimum stays below the opening size of 1280 x 820, so the window can shrink by at most
  // 380 x 220.
  spec.minWidth = 900;
  spec.minHeight = 600;
  spec.userAgent = kMainWindowUserAgent;
  return spec;
}

// The result points to a string literal, so callers may keep it and must not free it. The switch
// has no default branch, which lets the compiler warn when an enumerator is added without a name.
const char* effect_name(Effect effect) {
  switch (effect) {
    case Effect::appearanceBased: return "appearanceBased";
    case Effect::light: return "light";
    case Effect::dark: return "dark";
    case Effect::mediumLight: return "mediumLight";
    case Effect::ultraDark: return "ultraDark";
    case Effect::titlebar: return "titlebar";
    case Effect::selection: return "selection";
    case Effect::menu: return "menu";
    case Effect::popover: return "popover";
    case Effect::sidebar: return "sidebar";
    case Effect::headerView: return "headerView";
    case Effect::sheet: return "sheet";
    case Effect::windowBackground: return "windowBackground";
    case Effect::hudWindow: return "hudWindow";
    case Effect::fullScreenUI: return "fullScreenUI";
    case Effect::tooltip: return "tooltip";
    case Effect::contentBackground: return "contentBackground";
    case Effect::underWindowBackground: return "underWindowBackground";
    case Effect::underPageBackground: return "underPageBackground";
    case Effect::mica: return "mica";
    case Effect::micaDark: return "micaDark";
    case Effect::micaLight: return "micaLight";
    case Effect::tabbed: return "tabbed";
    case Effect::tabbedDark: return "tabbedDark";
    case Effect::tabbedLight: return "tabbedLight";
    case Effect::blur: return "blur";
    case Effect::acrylic: return "acrylic";
  }
  // Only a value cast from outside the enumerators gets here; without this line the function would
  // run off its end, which is undefined behaviour.
  return "";
}

const char* scroll_bar_style_name(ScrollBarStyle style) {
  switch (style) {
    case ScrollBarStyle::Default: return "default";
    case ScrollBarStyle::fluentOverlay: return "fluentOverlay";
  }
  return "";
}

const char* throttling_name(BackgroundThrottling policy) {
  switch (policy) {
    case BackgroundThrottling::disabled: return "disabled";
    case BackgroundThrottling::suspend: return "suspend";
    case BackgroundThrottling::throttle: return "throttle";
  }
  return "";
}

}  // namespace velmar
