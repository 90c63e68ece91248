// The window definition record: defaults, the main window, and enum names.
#include "context/window_spec.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

// Compares two window records, the default one and the one built for the main window, and checks
// the text names of the related enums. The main window is tested from both sides: its own values
// are pinned, and undoing its known changes must give back the default record. A new field that
// takes part in the record's equality is therefore covered without being listed here.
constexpr const char* kHosted = "https://app.velmar.kr/";

TEST(WindowSpecTest, DefaultRecord) {
  const WindowSpec spec;
  EXPECT_EQ(spec.label, "main");
  EXPECT_EQ(spec.title, "Deskhost App");
  EXPECT_EQ(spec.width, 800);
  EXPECT_EQ(spec.height, 600);
  // The default page is an application path, while the main window uses a web address. WindowUrl
  // equality has to tell the two kinds apart.
  EXPECT_EQ(spec.url, WindowUrl::app_path("index.html"));
  EXPECT_TRUE(spec.create);
  EXPECT_TRUE(spec.visible);
  EXPECT_TRUE(spec.resizable);
  EXPECT_TRUE(spec.focus);
  EXPECT_TRUE(spec.decorations);
  EXPECT_TRUE(spec.shadow);
  EXPECT_TRUE(spec.dragDropEnabled);
  EXPECT_TRUE(spec.allowLinkPreview);
  EXPECT_TRUE(spec.generalAutofillEnabled);
  EXPECT_FALSE(spec.userAgent.has_value());
  EXPECT_FALSE(spec.minWidth.has_value());
  EXPECT_FALSE(spec.minHeight.has_value());
  EXPECT_FALSE(spec.zoomHotkeysEnabled);
  // Unset is a third state beside true and false, so the check is for absence and not for false.
  EXPECT_FALSE(spec.devtools.has_value());
  EXPECT_EQ(spec.titleBarStyle, TitleBarStyle::Visible);
  EXPECT_EQ(spec.scrollBarStyle, ScrollBarStyle::Default);
}

TEST(WindowSpecTest, MainWindowValues) {
  const WindowSpec main = main_window_spec(kHosted);
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, WindowUrl::web(kHosted));
  EXPECT_EQ(main.title, "velmar");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 820);
  // Comparing an optional with a plain number is false when the optional is empty, so this proves
  // both that a minimum is set and that it is 900.
  EXPECT_EQ(main.minWidth, 900);
  EXPECT_EQ(main.minHeight, 600);
  EXPECT_EQ(main.userAgent, kMainWindowUserAgent);
}

TEST(WindowSpecTest, MainWindowDiffersFromDefaultInExactlySevenFields) {
  const WindowSpec defaults;
  const WindowSpec main = main_window_spec(kHosted);
  // Each of the seven differs...
  EXPECT_NE(main.url, defaults.url);
  EXPECT_NE(main.title, defaults.title);
  EXPECT_NE(main.width, defaults.width);
  EXPECT_NE(main.height, defaults.height);
  // Here the default is unset, so the difference is between having a minimum and having none.
  EXPECT_NE(main.minWidth, defaults.minWidth);
  EXPECT_NE(main.minHeight, defaults.minHeight);
  EXPECT_NE(main.userAgent, defaults.userAgent);
  // ...and putting them back yields the default record, so nothing else does.
  WindowSpec reverted = main;
  // Each field checked above needs its line here. A field changed on purpose in the main window
  // must be added to both lists, or the final comparison fails.
  reverted.url = defaults.url;
  reverted.title = defaults.title;
  reverted.width = defaults.width;
  reverted.height = defaults.height;
  reverted.minWidth = defaults.minWidth;
  reverted.minHeight = defaults.minHeight;
  reverted.userAgent = defaults.userAgent;
  EXPECT_EQ(reverted, defaults);
}

TEST(WindowSpecTest, MainWindowUserAgent) {
  // The string is copied out of the temporary record within this statement. A reference to it
  // would dangle on the next line.
  const std::string agent = *main_window_spec(kHosted).userAgent;
  // Length, ending and beginning together catch a cut or padded agent text without repeating it
  // whole; a change of equal length in the middle would pass.
  EXPECT_EQ(agent.size(), 117u);
  EXPECT_TRUE(agent.ends_with("Safari/605.1.15"));
  EXPECT_TRUE(agent.starts_with("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)"));
}

TEST(WindowSpecTest, ConfigurationNamesOfEnums) {
  // The names are C strings, so the comparison must be by characters; comparing with EXPECT_EQ
  // would compare pointers.
  EXPECT_STREQ(scroll_bar_style_name(ScrollBarStyle::Default), "default");
  EXPECT_STREQ(scroll_bar_style_name(ScrollBarStyle::fluentOverlay), "fluentOverlay");
  EXPECT_STREQ(throttling_name(BackgroundThrottling::disabled), "disabled");
  EXPECT_STREQ(throttling_name(BackgroundThrottling::suspend), "suspend");
  EXPECT_STREQ(throttling_name(BackgroundThrottling::throttle), "throttle");

  // Effect names follow the enumerators' order in the configuration format.
  const char* const names[] = {"appearanceBased",
                               "light",
                               "dark",
                               "mediumLight",
                               "ultraDark",
                               "titlebar",
                               "selection",
                               "menu",
                               "popover",
                               "sidebar",
                               "headerView",
                               "sheet",
                               "windowBackground",
                               "hudWindow",
                               "fullScreenUI",
                               "tooltip",
                               "contentBackground",
                               "underWindowBackground",
                               "underPageBackground",
                               "mica",
                               "micaDark",
                               "micaLight",
                               "tabbed",
                               "tabbedDark",
                               "tabbedLight",
                               "blur",
                               "acrylic"};
  // The index is cast straight to Effect, so the enumerators must run from 0 without gaps in the
  // order of this list: 0 is appearanceBased, 19 is mica, 26 is acrylic. Inserting an enumerator
  // in the middle shifts the later ones and fails from that row on. One appended at the end needs
  // its own row to be covered.
  for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(effect_name(static_cast<Effect>(i)), names[i]);
  }
}

}  // namespace
}  // namespace velmar
