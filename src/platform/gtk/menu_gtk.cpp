// GTK rendering of the menu bar model and the window actions of its items.
#include "platform/gtk/menu_gtk.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/gtk/window_icon_gtk.hpp"

namespace velmar::platform {

namespace {

// One per menu item, owned by the item's "activate" handler. The sink is shared, so it lives as
// long as the last item that can still call it.
struct Activation {
  std::shared_ptr<MenuActionSink> sink;
  StandardAction action;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  // Calling an empty std::function throws, and an exception must not unwind through GTK's C
  // frames; a bar built without a sink therefore ignores activations.
  if (*activation->sink) (*activation->sink)(activation->action);
}

void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

GtkWidget* build_item(const MenuItem& item, GtkAccelGroup* accel_group,
                      const std::shared_ptr<MenuActionSink>& sink) {
  if (item.kind == MenuItem::Kind::Separator) return gtk_separator_menu_item_new();

  GtkWidget* widget = gtk_menu_item_new_with_mnemonic(gtk_mnemonic_label(item.label).c_str());

  // Adds one shortcut to this item. A key with no Linux form is skipped, and so is a name GTK
  // cannot parse, which leaves keyval at 0.
  auto add = [&](const std::optional<KeyEquivalent>& key, GtkAccelFlags flags) {
    auto accel = linux_accelerator(item.action, key);
    if (!accel) return;
    guint keyval = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accel->c_str(), &keyval, &mods);
    if (keyval != 0) gtk_widget_add_accelerator(widget, "activate", accel_group, keyval, mods, flags);
  };
  // The item's label shows the accelerator added last.
  for (const KeyEquivalent& key : item.other_keys) add(key, GtkAccelFlags(0));
  add(item.key, GTK_ACCEL_VISIBLE);
  // GLib calls free_activation when the handler's closure is finalised, which ties the
  // Activation's lifetime to the widget.
  g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate),
                        new Activation{sink, item.action}, free_activation, GConnectFlags{});
  return widget;
}

// Before the window is realised it has no GdkWindow and therefore no state, which counts as the
// flag not being set.
bool window_state_has(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

// The application's visible toplevel windows (menus and tooltips excluded).
std::vector<GtkWindow*> app_windows() {
  std::vector<GtkWindow*> windows;
  // The list belongs to the caller but its windows are not referenced, so only the list is freed.
  // The returned pointers are borrowed and meant for immediate use.
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l != nullptr; l = l->next) {
    auto* window = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
        gtk_widget_get_visible(GTK_WIDGET(window)))
      windows.push_back(window);
  }
  g_list_free(all);
  return windows;
}

bool edit_focused_view(GtkWindow* window, const char* command) {
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus == nullptr || !WEBKIT_IS_WEB_VIEW(focus)) return false;
  webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
  return true;
}

constexpr int kAboutLogoSize = 128;

// Only one About dialog at a time, like the system's About panel.
GtkWidget* about_dialog = nullptr;

}  // namespace

// Walks the label once, looking one character ahead at each ampersand. For example, "A&&B_&C"
// becomes "A&B___C": the pair collapses to one ampersand and skips its second half, the underscore
// doubles, and the last ampersand marks C. A single ampersand at the very end has nothing to mark
// and is dropped.
std::string gtk_mnemonic_label(std::string_view stored) {
  std::string out;
  out.reserve(stored.size() + 2);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    if (c == '_') {
      out += "__";  // a literal underscore, not a mnemonic
    } else if (c != '&') {
      out += c;
    } else if (i + 1 < stored.size() && stored[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (i + 1 < stored.size()) {
      out += '_';
    }
  }
  return out;
}

std::optional<std::string> linux_accelerator(StandardAction action,
                                             const std::optional<KeyEquivalent>& key) {
  // Checked before the action, so a full-screen item stored without a key gets no F11 either; with
  // any key at all it gets F11, whatever that key was.
  if (!key) return std::nullopt;
  // Control-Command-F would collide with Ctrl+F (find) once Command maps to
  // Ctrl; Linux applications toggle full screen with F11.
  if (action == StandardAction::ToggleFullScreen) return "F11";
  // Command and Control both become Ctrl, so a key needing both has no Linux form.
  if (key->command && key->control) return std::nullopt;
  // Modifiers are written in a fixed order, Control, Shift, Alt, followed by the key name: Command
  // with Option and i comes out as Control, Alt, i.
  std::string accel;
  if (key->command || key->control) accel += "<Control>";
  if (key->shift) accel += "<Shift>";
  if (key->option) accel += "<Alt>";
  return accel + key->key;
}

GtkWidget* build_menu_bar(const Menu& menu, GtkAccelGroup* accel_group, MenuActionSink sink) {
  // Moved into shared ownership once, so that every item's Activation refers to the same callable
  // and it outlives this call.
  auto shared_sink = std::make_shared<MenuActionSink>(std::move(sink));
  GtkWidget* bar = gtk_menu_bar_new();
  for (const Submenu& submenu : menu.submenus) {
    GtkWidget* title = gtk_menu_item_new_with_mnemonic(gtk_mnemonic_label(submenu.title).c_str());
    gtk_widget_set_sensitive(title, submenu.enabled);
    if (submenu.identifier) gtk_widget_set_name(title, submenu.identifier->c_str());
    // An empty GtkMenu pops up as a blank box; an empty submenu (Help) opens nothing.
    if (!submenu.items.empty()) {
      GtkWidget* popup = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(popup), accel_group);
      for (const MenuItem& item : submenu.items)
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), build_item(item, accel_group, shared_sink));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), popup);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
  }
  // GTK widgets start hidden; without this the bar and its titles would take no space in the
  // window.
  gtk_widget_show_all(bar);
  return bar;
}

void show_about_dialog(GtkWindow* parent, const AboutMetadata& about) {
  // While a dialog is open it is only raised: the parent and metadata of the later call are
  // ignored.
  if (about_dialog != nullptr) {
    gtk_window_present(GTK_WINDOW(about_dialog));
    return;
  }
  GtkWidget* widget = gtk_about_dialog_new();
  auto* dialog = GTK_ABOUT_DIALOG(widget);
  gtk_about_dialog_set_program_name(dialog, about.name.c_str());
  gtk_about_dialog_set_version(dialog, about.version.c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
  if (about.authors) {
    // GTK expects a null-terminated array and copies it, so a local one is enough. The whole
    // authors string becomes a single entry.
    const gchar* authors[] = {about.authors->c_str(), nullptr};
    gtk_about_dialog_set_authors(dialog, authors);
  }
  if (parent != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(widget), parent);
    if (GdkPixbuf* icon = gtk::largest_window_icon(parent)) {
      // The window icon is 512 pixels; shown whole it would fill the dialog.
      GdkPixbuf* logo =
          gdk_pixbuf_scale_simple(icon, kAboutLogoSize, kAboutLogoSize, GDK_INTERP_BILINEAR);
      if (logo != nullptr) {
        gtk_about_dialog_set_logo(dialog, logo);
        // The dialog holds its own reference to the logo, so the one returned by the scaling call
        // is dropped here.
        g_object_unref(logo);
      }
    }
  }
  gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  g_signal_connect(widget, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  // Runs however the dialog ends, by a response or along with its parent window. Without the
  // reset, the next call would present a destroyed widget.
  g_signal_connect(widget, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer) { about_dialog = nullptr; }), nullptr);
  about_dialog = widget;
  gtk_widget_show(widget);
}

bool perform_window_action(GtkWindow* window, StandardAction action, const AboutMetadata& about) {
  using A = StandardAction;
  switch (action) {
    case A::About: show_about_dialog(window, about); return true;
    case A::Minimize: gtk_window_iconify(window); return true;
    case A::Zoom:
      if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
      else
        gtk_window_maximize(window);
      return true;
    case A::ToggleFullScreen:
      // The state is read from the window at each call instead of being remembered, so a change
      // made through the window manager is taken into account and the toggle goes the right way.
      if (window_state_has(window, GDK_WINDOW_STATE_FULLSCREEN))
        gtk_window_unfullscreen(window);
      else
        gtk_window_fullscreen(window);
      return true;
    case A::Hide:
      // Linux cannot hide an application; iconifying its windows comes closest.
      for (GtkWindow* w : app_windows()) gtk_window_iconify(w);
      return true;
    case A::BringAllToFront:
      for (GtkWindow* w : app_windows()) gtk_window_present(w);
      return true;
    // The editing actions report whether a web view had the focus; with the focus elsewhere
    // nothing is run and the caller gets false.
    case A::Undo: return edit_focused_view(window, WEBKIT_EDITING_COMMAND_UNDO);
    case A::Redo: return edit_focused_view(window, WEBKIT_EDITING_COMMAND_REDO);
    case A::Cut: return edit_focused_view(window, WEBKIT_EDITING_COMMAND_CUT);
    case A::Copy: return edit_focused_view(window, WEBKIT_EDITING_COMMAND_COPY);
    case A::Paste: return edit_focused_view(window, WEBKIT_EDITING_COMMAND_PASTE);
    case A::SelectAll: return edit_focused_view(window, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    // Nothing is done for these; false hands the action back to the caller.
    case A::CloseWindow:
    case A::Quit:
    case A::Services:
    case A::HideOthers:
    case A::ShowAll: return false;
  }
  return false;
}

}  // namespace velmar::platform
