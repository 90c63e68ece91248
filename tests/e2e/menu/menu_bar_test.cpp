// The GTK menu bar built from the standard menu, in a real window under Xvfb:
// what each item shows, which items work, and what their activation reports.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/gtk/menu_gtk.hpp"
#include "shell/menu/standard_menu.hpp"

namespace velmar::platform {
namespace {

// Builds the menu bar from the standard menu in a new window for each test, then checks it from
// the outside. Helpers turn the GTK widgets back into plain rows that can be compared with a
// table. The bar's callback appends to the fixture's `chosen_`, which is how the tests see what
// activating an item or pressing its keys reports. The last test leaves the bar aside and drives
// the About dialog directly with the menu's metadata.
std::vector<GtkWidget*> children(GtkWidget* container) {
  std::vector<GtkWidget*> out;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* l = list; l != nullptr; l = l->next) out.push_back(GTK_WIDGET(l->data));
  // Only the list belongs to the caller; the widgets stay with their container.
  g_list_free(list);
  return out;
}

// One menu row as a user reads it: mnemonic label, shown accelerator, usable or not.
struct Row {
  std::string label;
  std::string accel;
  bool sensitive = true;
  friend bool operator==(const Row&, const Row&) = default;
};

// Lets GoogleTest print readable rows when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Row& row) {
  return os << '{' << row.label << " | " << row.accel << " | " << row.sensitive << '}';
}

// Passed to gtk_accel_group_find, which returns the first key whose closure this accepts; matching
// is by pointer.
gboolean is_closure(GtkAccelKey*, GClosure* closure, gpointer wanted) { return closure == wanted; }

// The accelerator shown beside an item: the key its "activate" closure has in `group`.
Row row_of(GtkWidget* item, GtkAccelGroup* group) {
  // Tested first because a separator is itself a menu item and would otherwise be read as a row
  // without a label.
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return Row{"---", "", true};
  Row row{gtk_menu_item_get_label(GTK_MENU_ITEM(item)), "", bool(gtk_widget_get_sensitive(item))};
  GList* closures = gtk_widget_list_accel_closures(item);
  for (GList* l = closures; l != nullptr; l = l->next) {
    // A closure that is not in this group gives null and leaves the accelerator empty, as for
    // Zoom. The key belongs to the group and is not freed; the label text is a copy and is.
    if (GtkAccelKey* key = gtk_accel_group_find(group, is_closure, l->data)) {
      gchar* text = gtk_accelerator_get_label(key->accel_key, key->accel_mods);
      row.accel = text;
      g_free(text);
    }
  }
  g_list_free(closures);
  return row;
}

// The system name is fixed to `linux`, so the expected rows do not depend on where the test was
// built.
Menu program_menu() {
  ShellConfig config = make_shell_config("https://app.velmar.kr/");
  return build_standard_menu(make_package_identity(config), config, "velmar", "linux");
}

class MenuBarTest : public ::testing::Test {
 protected:
  // gtk_init_check reports a missing display instead of ending the process, so the suite fails
  // with a message.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The fixture holds its own reference to the group, released in TearDown; the window takes
    // another.
    accel_group_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel_group_);
    bar_ = build_menu_bar(menu_, accel_group_,
                          [this](StandardAction action) { chosen_.push_back(action); });
    gtk_container_add(GTK_CONTAINER(window_), bar_);
    gtk_widget_show_all(window_);
    // Accelerators only fire on mapped widgets.
    for (int i = 0; i < 500 && !gtk_widget_get_mapped(bar_); ++i) {
      while (gtk_events_pending()) gtk_main_iteration();
      // At most 500 rounds of 2 ms, about one second of sleeping, before the assertion below gives
      // up.
      g_usleep(2000);
    }
    ASSERT_TRUE(gtk_widget_get_mapped(bar_));
  }

  void TearDown() override {
    // Destroying the window also destroys the bar inside it, and with it the items whose callback
    // points at this fixture. The events left over are then drained so that they do not reach the
    // next test.
    gtk_widget_destroy(window_);
    g_object_unref(accel_group_);
    while (gtk_events_pending()) gtk_main_iteration();
  }

  // A title without a submenu gives an empty list, so Help can go through the same loops as the
  // other menus.
  std::vector<GtkWidget*> items_of(GtkWidget* title) {
    GtkWidget* popup = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title));
    return popup != nullptr ? children(popup) : std::vector<GtkWidget*>{};
  }

  Menu menu_ = program_menu();
  GtkWidget* window_ = nullptr;
  GtkAccelGroup* accel_group_ = nullptr;
  GtkWidget* bar_ = nullptr;
  std::vector<StandardAction> chosen_;
};

TEST_F(MenuBarTest, ShowsTheStandardMenu) {
  // An underscore marks the mnemonic letter that follows it, and an empty second field means that
  // no accelerator is shown.
  const std::vector<std::pair<std::string, std::vector<Row>>> expected = {
      {"ve_lmar",
       {{"About velmar", "", true},
        {"---", "", true},
        {"Hide velmar", "Ctrl+H", true},
        {"---", "", true},
        {"Quit velmar", "Ctrl+Q", true}}},
      {"_File", {{"C_lose Window", "Ctrl+W", true}}},
      {"_Edit",
       {{"Undo", "Ctrl+Z", true},
        {"Redo", "Shift+Ctrl+Z", true},
        {"---", "", true},
        {"Cu_t", "Ctrl+X", true},
        {"_Copy", "Ctrl+C", true},
        {"_Paste", "Ctrl+V", true},
        {"Select _All", "Ctrl+A", true}}},
      {"_View", {{"Toggle Full Screen", "F11", true}}},
      {"_Window",
       {{"_Minimize", "Ctrl+M", true},
        {"Zoom", "", true},
        {"---", "", true},
        {"C_lose Window", "Ctrl+W", true}}},
      {"_Help", {}},
  };
  std::vector<GtkWidget*> titles = children(bar_);
  // Must stop the test on a mismatch: the loop indexes both lists with the same `i`, and the last
  // check reads title 5.
  ASSERT_EQ(titles.size(), expected.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(titles[i])), expected[i].first.c_str());
    // Without this property GTK would show the underscore itself instead of underlining the next
    // letter.
    EXPECT_TRUE(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(titles[i])));
    std::vector<Row> rows;
    for (GtkWidget* item : items_of(titles[i])) {
      rows.push_back(row_of(item, accel_group_));
      if (!GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        EXPECT_TRUE(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(item)));
      }
    }
    EXPECT_EQ(rows, expected[i].second);
  }
  // The empty Help menu opens no blank popup.
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[5])), nullptr);
}

TEST_F(MenuBarTest, ItemsReportTheirActions) {
  using A = StandardAction;
  for (GtkWidget* title : children(bar_))
    for (GtkWidget* item : items_of(title))
      if (!GTK_IS_SEPARATOR_MENU_ITEM(item)) gtk_menu_item_activate(GTK_MENU_ITEM(item));
  // The order is that of the menus, left to right and top to bottom. CloseWindow comes twice
  // because both File and Window offer it.
  EXPECT_EQ(chosen_, (std::vector<A>{A::About, A::Hide, A::Quit, A::CloseWindow, A::Undo, A::Redo,
                                     A::Cut, A::Copy, A::Paste, A::SelectAll, A::ToggleFullScreen,
                                     A::Minimize, A::Zoom, A::CloseWindow}));
}

TEST_F(MenuBarTest, AcceleratorsReachTheSink) {
  using A = StandardAction;
  struct Case {
    guint key;
    GdkModifierType mods;
    std::vector<A> expected;
  };
  const auto ctrl = GDK_CONTROL_MASK;
  // Ctrl+W stands on two rows but must report once per press. Ctrl+Y must reach Redo although the
  // row shows Shift+Ctrl+Z. An empty list means that the keys must report nothing.
  const Case cases[] = {
      {GDK_KEY_q, ctrl, {A::Quit}},
      {GDK_KEY_w, ctrl, {A::CloseWindow}},
      {GDK_KEY_z, GdkModifierType(ctrl | GDK_SHIFT_MASK), {A::Redo}},
      {GDK_KEY_z, ctrl, {A::Undo}},
      {GDK_KEY_y, ctrl, {A::Redo}},
      {GDK_KEY_F11, GdkModifierType(0), {A::ToggleFullScreen}},
      {GDK_KEY_m, ctrl, {A::Minimize}},
      {GDK_KEY_h, GdkModifierType(ctrl | GDK_MOD1_MASK), {}},  // Hide Others: not on Linux
      {GDK_KEY_f, ctrl, {}},                                   // Control-Command-F has no Ctrl form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gtk_accelerator_name(c.key, c.mods));
    // Each case starts empty, so an action left from the previous keys cannot satisfy it.
    chosen_.clear();
    // Looks the keys up in the accelerator groups attached to the window, as a key press would,
    // without needing keyboard focus.
    gtk_accel_groups_activate(G_OBJECT(window_), c.key, c.mods);
    EXPECT_EQ(chosen_, c.expected);
  }
}

// Searches the application's toplevel windows, since the dialog is not a child of the test window.
// It returns the last visible About dialog, or null with a count of 0; the count lets a test
// notice duplicates.
GtkAboutDialog* find_about_dialog(int* count) {
  GtkAboutDialog* found = nullptr;
  *count = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l != nullptr; l = l->next)
    if (GTK_IS_ABOUT_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      found = GTK_ABOUT_DIALOG(l->data);
      ++*count;
    }
  g_list_free(all);
  return found;
}

TEST_F(MenuBarTest, AboutDialogShowsNameVersionAndIcon) {
  GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 512, 512);
  // The colour is packed as red, green, blue, alpha: 0x20, 0x40, 0x80 and opaque. A single colour
  // survives scaling, so the logo's first pixel can be compared exactly.
  gdk_pixbuf_fill(icon, 0x204080ff);
  gtk_window_set_icon(GTK_WINDOW(window_), icon);
  // The window keeps its own reference to the icon.
  g_object_unref(icon);

  ASSERT_TRUE(perform_window_action(GTK_WINDOW(window_), StandardAction::About, menu_.about));
  ASSERT_TRUE(perform_window_action(GTK_WINDOW(window_), StandardAction::About, menu_.about));
  int count = 0;
  GtkAboutDialog* dialog = find_about_dialog(&count);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(count, 1);  // choosing About again raises the open dialog
  EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "velmar");
  EXPECT_STREQ(gtk_about_dialog_get_version(dialog), "0.1.0");
  // Fields missing from the metadata must stay unset, not become empty text.
  EXPECT_EQ(gtk_about_dialog_get_copyright(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_authors(dialog), nullptr);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window_));
  GdkPixbuf* logo = gtk_about_dialog_get_logo(dialog);
  ASSERT_NE(logo, nullptr);
  // The 512-pixel window icon is expected as a logo scaled to a quarter of its width.
  EXPECT_EQ(gdk_pixbuf_get_width(logo), 128);
  const guchar* pixel = gdk_pixbuf_get_pixels(logo);
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{0x20, 0x40, 0x80}));
  // Closed so that the search below can find only the dialog made from the second set of metadata.
  gtk_widget_destroy(GTK_WIDGET(dialog));

  // A copy, so the fixture's menu keeps its own metadata.
  AboutMetadata with_packaging = menu_.about;
  with_packaging.copyright = "© 2025 Example";
  with_packaging.authors = "Example Corp";
  show_about_dialog(GTK_WINDOW(window_), with_packaging);
  dialog = find_about_dialog(&count);
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_about_dialog_get_copyright(dialog), "© 2025 Example");
  const gchar* const* authors = gtk_about_dialog_get_authors(dialog);
  ASSERT_NE(authors, nullptr);
  EXPECT_STREQ(authors[0], "Example Corp");
  // The array ends with null: the authors text stays one entry and is not split at its space.
  EXPECT_EQ(authors[1], nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace
}  // namespace velmar::platform
