// Linux rendering of stored labels and key equivalents (no display needed).
#include "platform/gtk/menu_gtk.hpp"

#include <gtest/gtest.h>

namespace velmar::platform {
namespace {

// A single `&` becomes GTK's mnemonic mark `_`, `&&` becomes a plain `&`, and a literal `_` is
// doubled. So "&_x" gives `_` for the mark and `__` for the underscore, "___x" in all, while
// "&&&x" reads the pair first and gives "&_x". A lone `&` at the end marks nothing and is dropped.
TEST(GtkMnemonicLabel, AmpersandsBecomeUnderscores) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C&lose Window", "C_lose Window"},
      {"Select &All", "Select _All"},
      {"Salt && Pepper", "Salt & Pepper"},
      {"snake_case", "snake__case"},  // a literal underscore must not become a mnemonic
      {"&_x", "___x"},
      {"&&&x", "&_x"},
      {"end&", "end"},
      {"Undo", "Undo"},
      {"", ""},
  };
  for (auto [stored, gtk] : cases) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(gtk_mnemonic_label(stored), gtk);
  }
}

// GTK parses the accelerator back, so the test compares the key and modifiers GTK will act on, not
// the spelling of the string. Command and Control each map to Ctrl, and Option to Alt, which is
// GDK_MOD1_MASK. Full screen ignores the stored Command+Control+F and becomes a bare F11.
TEST(LinuxAccelerator, MapsModifiersAndParses) {
  // The flags are positional, in the order command, shift, option, control; "Full screen" thus
  // sets the first and the last.
  auto key = [](std::string k, bool command, bool shift = false, bool option = false,
                bool control = false) {
    return std::optional<KeyEquivalent>(KeyEquivalent{.key = std::move(k),
                                                      .command = command,
                                                      .shift = shift,
                                                      .option = option,
                                                      .control = control});
  };
  using A = StandardAction;
  struct Case {
    const char* name;
    A action;
    std::optional<KeyEquivalent> key;
    guint keyval;
    GdkModifierType mods;
  };
  const auto ctrl = GDK_CONTROL_MASK;
  const Case cases[] = {
      {"Quit", A::Quit, key("q", true), GDK_KEY_q, ctrl},
      {"Redo", A::Redo, key("z", true, true), GDK_KEY_z, GdkModifierType(ctrl | GDK_SHIFT_MASK)},
      {"Hide Others", A::HideOthers, key("h", true, false, true), GDK_KEY_h,
       GdkModifierType(ctrl | GDK_MOD1_MASK)},
      {"Full screen", A::ToggleFullScreen, key("f", true, false, false, true), GDK_KEY_F11,
       GdkModifierType(0)},
      {"Control alone", A::Copy, key("c", false, false, false, true), GDK_KEY_c, ctrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto accel = linux_accelerator(c.action, c.key);
    // The string is dereferenced below, so a missing accelerator has to end the test here.
    ASSERT_TRUE(accel);
    guint keyval = 0;
    GdkModifierType mods{};
    // GTK sets both outputs to zero when it cannot parse the string, so a malformed accelerator
    // fails the keyval check.
    gtk_accelerator_parse(accel->c_str(), &keyval, &mods);
    EXPECT_EQ(keyval, c.keyval) << *accel;
    EXPECT_EQ(mods, c.mods) << *accel;
  }
}

TEST(LinuxAccelerator, ItemsWithoutALinuxKey) {
  EXPECT_FALSE(linux_accelerator(StandardAction::Zoom, std::nullopt));
  // F11 replaces a key the item has; it is not given to a full screen item that has none.
  EXPECT_FALSE(linux_accelerator(StandardAction::ToggleFullScreen, std::nullopt));
  // Command and Control both map to Ctrl, so both together have no counterpart.
  KeyEquivalent both{.key = "k", .command = true, .control = true};
  EXPECT_FALSE(linux_accelerator(StandardAction::Copy, both));
}

}  // namespace
}  // namespace velmar::platform
