// WindowSpec: the definition record of one window and its web view. Member
// names are the configuration format's keys, in the record's order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmar {

// A window address: a web address (http/https), a custom-scheme address, or an
// application path resolved against the base address.
struct WindowUrl {
  enum class Kind { Web, CustomScheme, AppPath };
  // The kind decides how the text is to be read, and nothing here checks that the two agree. A
  // default-constructed address is the application path "index.html".
  Kind kind = Kind::AppPath;
  std::string text = "index.html";

  // The factories fill the aggregate by position, so kind must stay declared before text.
  static WindowUrl web(std::string url) { return {Kind::Web, std::move(url)}; }
  static WindowUrl custom_scheme(std::string url) { return {Kind::CustomScheme, std::move(url)}; }
  static WindowUrl app_path(std::string path) { return {Kind::AppPath, std::move(path)}; }
  // Kind counts as well as text: web("index.html") and app_path("index.html") are not equal.
  friend bool operator==(const WindowUrl&, const WindowUrl&) = default;
};

struct Position {
  double x = 0;
  double y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// `preventOverflow`: a flag or a margin.
struct Margin {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Margin&, const Margin&) = default;
};
using PreventOverflow = std::variant<bool, Margin>;

struct Color {
  // Alpha defaults to opaque, so Color{} is solid black and Color{255, 0, 0} is solid red.
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

// clang-format off
enum class Effect {
  // A new enumerator also needs a case in effect_name(), which otherwise returns an empty string
  // for it.
  appearanceBased, light, dark, mediumLight, ultraDark, titlebar, selection, menu, popover,
  sidebar, headerView, sheet, windowBackground, hudWindow, fullScreenUI, tooltip,
  contentBackground, underWindowBackground, underPageBackground, mica, micaDark, micaLight,
  tabbed, tabbedDark, tabbedLight, blur, acrylic
};
// clang-format on
const char* effect_name(Effect effect);

enum class EffectState { followsWindowActiveState, active, inactive };

struct WindowEffects {
  // An empty list inside a set WindowEffects is not the same as no WindowEffects at all: the two
  // compare unequal in WindowSpec.
  std::vector<Effect> effects;
  std::optional<EffectState> state;
  std::optional<double> radius;
  std::optional<Color> color;
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
// Default is capitalised because the lower-case word is a C++ keyword; scroll_bar_style_name()
// gives back the lower-case form.
enum class ScrollBarStyle { Default, fluentOverlay };
const char* scroll_bar_style_name(ScrollBarStyle style);   // "default", "fluentOverlay"
const char* throttling_name(BackgroundThrottling policy);  // "disabled", ...

using DataStoreIdentifier = std::array<std::uint8_t, 16>;

// A plain aggregate that checks nothing itself. Optional members keep "not set" apart from real
// values such as 0, false or an empty string, so readers must test them before use.
struct WindowSpec {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  // The coordinates are separate optionals, so one can be set without the other, and a set 0 is a
  // real position.
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  // Each limit stands alone: nothing here makes a minimum stay below its maximum, or width and
  // height lie between them.
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  // There are three cases: not set, a flag, or a margin. The flag may be false, so has_value()
  // alone does not mean that overflow is prevented.
  std::optional<PreventOverflow> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Deskhost App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
  std::optional<Position> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  // Not set, false and true are three different states, so testing only whether the optional holds
  // a value would take false for true.
  std::optional<bool> devtools;
  std::optional<Color> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  std::optional<DataStoreIdentifier> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;

  // Compares member by member, so a new member joins in by itself but its type needs an operator==
  // too. Sizes and positions are doubles and are compared exactly, without tolerance.
  friend bool operator==(const WindowSpec&, const WindowSpec&) = default;
};

// The user agent the main window presents to the hosted application.
inline constexpr const char* kMainWindowUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
    "(KHTML, like Gecko) Version/26.0 Safari/605.1.15";

// The main window: the defaults except url, title, size, minimum size and user agent.
WindowSpec main_window_spec(std::string hosted_url);

}  // namespace velmar
