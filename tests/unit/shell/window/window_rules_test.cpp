/*
 * Checks four window rules as plain function calls, with no window opened: which labels are
 * accepted, how an address resolves against a base, where a centred window lands, and which
 * initial size results from a spec. The label and centring tests walk tables of rows, while the
 * other two call the rule directly. The tests share no state, so they can run in any order.
 */
#include "shell/window/window_rules.hpp"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(WindowLabels, CharacterRuleAndDuplicates) {
  // The sets are kept apart because a clash is reported by kind: `main` is refused as a window,
  // `side` as a webview.
  const std::set<std::string> windows{"main"}, webviews{"side"};
  const struct {
    const char* label;
    const char* error;  // empty when accepted
  } cases[] = {
      {"second", ""},
      {"", ""},
      {"a-b/c:d_e", ""},
      {"창", ""},
      {"has space",
       "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."},
      {"dot.ted",
       "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."},
      {"main", "a window with label `main` already exists"},
      {"side", "a webview with label `side` already exists"},
  };
  for (const auto& row : cases) {
    // Adds the label to a failure message, since all rows share one expectation.
    SCOPED_TRACE(row.label);
    auto checked = check_window_label(row.label, windows, webviews);
    EXPECT_EQ(checked.ok() ? "" : checked.error(), row.error);
  }
}

TEST(WindowAddresses, ResolvedAgainstTheBase) {
  const std::string base = "https://app.velmar.kr/";
  EXPECT_EQ(resolve_window_address(WindowUrl::web("https://other.example/x"), base).value(),
            "https://other.example/x");
  EXPECT_EQ(
      resolve_window_address(WindowUrl::custom_scheme("deskhost://localhost/a"), base).value(),
      "deskhost://localhost/a");
  EXPECT_EQ(resolve_window_address(WindowUrl::app_path("settings/page.html"), base).value(),
            "https://app.velmar.kr/settings/page.html");
  // A default WindowUrl resolves to index.html, and a base without a trailing slash gets one
  // before the path is joined.
  EXPECT_EQ(resolve_window_address(WindowUrl{}, "deskhost://localhost").value(),
            "deskhost://localhost/index.html");
  EXPECT_EQ(resolve_window_address(WindowUrl::custom_scheme("about:blank"), base).value(),
            "about:blank");
  auto data = resolve_window_address(WindowUrl::custom_scheme("data:text/html,hi"), base);
  // Stops the test here on an unexpected success, so error() is read only from a failed result.
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error(), "data URLs are not supported as window addresses");
}

TEST(WindowCentre, InTheWorkAreaOfTheScreenHoldingThePositionElseThePrimary) {
  using platform::Area;
  // A primary screen with a top panel, and a second one to its left.
  const std::vector<platform::Screen> screens{
      {Area{0, 0, 1920, 1080}, Area{0, 40, 1920, 1040}, true},
      {Area{-1280, 0, 1280, 1024}, Area{-1280, 0, 1280, 1024}, false},
  };
  // On the primary, x is (1920 - 800) / 2 = 560 and y is 40 + (1040 - 600) / 2 = 260; the 40 is
  // the panel's offset.
  const std::pair<double, double> size{800, 600};
  const struct {
    std::optional<std::pair<double, double>> configured;
    std::vector<platform::Screen> screens;
    std::optional<std::pair<double, double>> position;
  } cases[] = {
      {std::nullopt, screens, {{560, 260}}},            // the primary's work area
      {{{-100, 500}}, screens, {{-1040, 212}}},         // the screen holding the position
      {{{5000, 5000}}, screens, {{560, 260}}},          // on no screen: the primary
      {{{1920, 0}}, screens, {{560, 260}}},             // the right edge is outside
      {{{-100, 500}}, {screens[1]}, {{-1040, 212}}},    // no primary: the holder
      {std::nullopt, {screens[1]}, {{-1040, 212}}},     // no primary, no holder: the first
      {{{0, 0}}, {}, std::nullopt},                     // no screen known
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centred_position(c.screens, c.configured, size), c.position)
        << (c.configured ? c.configured->first : -1);
  }
}

TEST(WindowSize, ClampedToTheLimits) {
  WindowSpec spec;
  EXPECT_EQ(initial_inner_size(spec), std::make_pair(800.0, 600.0));
  // The same spec is changed step by step, so these minimums still hold below: the last height
  // stays 700 while width 5000 drops to 1600.
  spec.minWidth = 900;
  spec.minHeight = 700;
  EXPECT_EQ(initial_inner_size(spec), std::make_pair(900.0, 700.0));
  spec.width = 5000;
  spec.maxWidth = 1600;
  EXPECT_EQ(initial_inner_size(spec), std::make_pair(1600.0, 700.0));
}

}  // namespace
}  // namespace velmar
