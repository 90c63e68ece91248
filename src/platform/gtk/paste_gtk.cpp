// The clipboard look before the web view pastes (paste_gtk.hpp).
#include "platform/gtk/paste_gtk.hpp"

#include <string>

#include "base/log.hpp"
#include "platform/gtk/held_events_gtk.hpp"
#include "platform/gtk/log_gtk.hpp"

namespace velmar::gtk {
namespace {

// A clipboard owner or a shell that does not answer must not swallow the key.
constexpr guint kHoldLimitMs = 5000;

// The keys GTK's and WebKit's key bindings paste with.
bool is_paste_key(const GdkEventKey* event) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_v: return modifiers == GDK_CONTROL_MASK;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return modifiers == GDK_SHIFT_MASK;
    default: return false;
  }
}

// What a clipboard request's callback needs to find its gate, if it still exists.
struct Request {
  std::weak_ptr<bool> alive;
  PasteGate* gate;
  unsigned serial;
  std::string type;
};

}  // namespace

PasteGate::PasteGate(WebKitWebView* view, platform::WindowEvents& events)
    : view_(view), events_(events) {
  // On the web view itself: before WebKit's class handler takes the key.
  signals_.push_back(connect(view, "key-press-event", on_key, this));
  signals_.push_back(connect(view, "key-release-event", on_key, this));
}

PasteGate::~PasteGate() {
  signals_.clear();
  alive_.reset();
  if (timeout_) g_source_remove(timeout_);
  for (GdkEvent* event : held_) gdk_event_free(event);
}

gboolean PasteGate::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<PasteGate*>(data);
  // A press WebKit gives back (on its way to the menu's shortcuts) goes on at once.
  if (self->replaying_ || self->passed_.contains(event) ||
      (!self->pending_ && !(event->type == GDK_KEY_PRESS && is_paste_key(event)))) {
    self->passed_.add(event);
    return FALSE;
  }
  self->held_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  if (!self->pending_) self->begin(platform::PasteSource::Key);
  return TRUE;
}

void PasteGate::paste_from_menu() {
  if (pending_) return;  // the paste under way is the one the user asked for
  // Ctrl+V that WebKit gave back (nothing to paste into) arrives as the menu's
  // key: the clipboard was looked at for that key already.
  GdkEvent* current = gtk_get_current_event();
  const bool passed_key = current && passed_.contains(&current->key);
  if (current) gdk_event_free(current);
  if (passed_key) {
    webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_PASTE);
    return;
  }
  begin(platform::PasteSource::Menu);
}

void PasteGate::begin(platform::PasteSource source) {
  pending_ = true;
  source_ = source;
  ++serial_;
  timeout_ = g_timeout_add(kHoldLimitMs, on_timeout, this);
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view_), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(
      clipboard,
      +[](GtkClipboard*, GdkAtom* targets, gint count, gpointer data) {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        if (request->alive.expired() || request->gate->serial_ != request->serial ||
            !request->gate->pending_)
          return;
        request->gate->on_targets(targets, count);
      },
      new Request{alive_, this, serial_, {}});
}

void PasteGate::on_targets(GdkAtom* targets, int count) {
  std::vector<std::string> types;
  for (int i = 0; i < count; ++i) {
    GCharPtr name(gdk_atom_name(targets[i]));
    if (name) types.emplace_back(name.get());
  }
  std::optional<std::string> wanted;
  guarded("paste request", [&] { wanted = events_.on_paste_requested(source_, types); });
  if (!wanted) {
    finish();
    return;
  }
  log::debug("paste: reading the clipboard's " + *wanted + " before the web view pastes");
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view_), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_contents(
      clipboard, gdk_atom_intern(wanted->c_str(), FALSE),
      +[](GtkClipboard*, GtkSelectionData* data, gpointer raw) {
        std::unique_ptr<Request> request(static_cast<Request*>(raw));
        if (request->alive.expired() || request->gate->serial_ != request->serial ||
            !request->gate->pending_)
          return;
        request->gate->on_contents(request->type, data);
      },
      new Request{alive_, this, serial_, *wanted});
}

void PasteGate::on_contents(const std::string& type, GtkSelectionData* data) {
  std::optional<std::string> bytes;
  const gint length = data ? gtk_selection_data_get_length(data) : -1;
  if (length >= 0) {
    const guchar* start = gtk_selection_data_get_data(data);
    bytes.emplace(reinterpret_cast<const char*>(start),
                  start ? static_cast<std::size_t>(length) : 0);
  }
  std::function<void()> paste = [alive = std::weak_ptr<bool>(alive_), this, serial = serial_] {
    if (!alive.expired() && serial_ == serial && pending_) finish();
  };
  guarded("paste data",
          [&] { events_.on_paste_data(source_, type, std::move(bytes), std::move(paste)); });
}

gboolean PasteGate::on_timeout(gpointer data) {
  auto* self = static_cast<PasteGate*>(data);
  self->timeout_ = 0;
  log::warning("paste: the clipboard or the shell did not answer in time; pasting as usual");
  self->finish();
  return G_SOURCE_REMOVE;
}

void PasteGate::finish() {
  if (!pending_) return;
  pending_ = false;
  ++serial_;
  if (timeout_) {
    g_source_remove(timeout_);
    timeout_ = 0;
  }
  if (source_ == platform::PasteSource::Menu)
    webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_PASTE);
  std::deque<GdkEvent*> events;
  events.swap(held_);
  log::debug("paste: the web view pastes; " + std::to_string(events.size()) + " held key events follow");
  replay_held_events(std::move(events), alive_, replaying_);
}

}  // namespace velmar::gtk
