// Keeps a composed syllable in the field where it was typed.
//
// On a press WebKit resets its input method, and the method's commit reaches
// the page after the press has moved the focus: the syllable lands in the
// clicked field. WebKit sends a commit made outside a key press through its
// queue of key events, one at a time, each once the web process acknowledged
// the one before, while the press goes out at once. So the press is taken,
// the composition committed while the first field still has the focus, and
// the press given back to WebKit once the commit is on its way to the page.
//
// The web process answers a question after acknowledging the key event in
// flight, upon which WebKit sends the next. One question before the commit
// lets a key still in flight through; the input method then empties the
// preedit and commits, two queued events, and one question after it sees the
// first through, upon which WebKit sends the commit.
#include "platform/gtk/input_method_gtk.hpp"

#include <string>

#include "base/log.hpp"
#include "platform/gtk/held_events_gtk.hpp"

namespace velmar::gtk {
namespace {

// A web process that never answers must not swallow the click. A slow one
// (a loaded machine) would not have handled the click any sooner, and giving
// the click back before it answers puts the syllable in the clicked field.
constexpr guint kHoldLimitMs = 5000;

bool preedit_showing(WebKitWebView* view) {
  WebKitInputMethodContext* context = webkit_web_view_get_input_method_context(view);
  if (!context) return false;
  gchar* raw = nullptr;
  webkit_input_method_context_get_preedit(context, &raw, nullptr, nullptr);
  GCharPtr text(raw);
  return text && *text;
}

// Whether an X Input Method server has said it runs on this display.
bool x_input_method_server_runs() {
  GdkWindow* root = gdk_get_default_root_window();
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  const gboolean found =
      root && gdk_property_get(root, gdk_atom_intern_static_string("XIM_SERVERS"),
                               GDK_SELECTION_TYPE_ATOM, 0, 1024, FALSE, &type, &format, &length,
                               &data);
  g_free(data);
  return found && length > 0;
}

}  // namespace

// With neither GTK_IM_MODULE nor the desktop's gtk-im-module set, GTK picks
// its input-method module by the locale, and in a Korean, Japanese, Chinese
// or Thai locale that can be the X Input Method module. Without an XIM server
// that module passes keys through and offers nothing more; and a web view
// painting with the CPU shows no change at all, its own focus ring included,
// once a field takes the focus through it. The simple input method types the
// same keys (and compose sequences). A module the user or the desktop named,
// or an XIM server that runs, is left alone.
void avoid_serverless_x_input_method() {
  GtkSettings* settings = gtk_settings_get_default();
  const char* named = g_getenv("GTK_IM_MODULE");
  if (!settings || (named && *named)) return;
  gchar* desktop_named = nullptr;
  g_object_get(settings, "gtk-im-module", &desktop_named, nullptr);
  GCharPtr owned(desktop_named);
  if (desktop_named && *desktop_named) return;
  // GTK picks the module for a context once it has a window.
  GObjectPtr<GtkIMContext> probe(gtk_im_multicontext_new());
  gtk_im_context_set_client_window(probe.get(), gdk_get_default_root_window());
  const bool x_input_method =
      g_strcmp0(gtk_im_multicontext_get_context_id(GTK_IM_MULTICONTEXT(probe.get())), "xim") == 0;
  gtk_im_context_set_client_window(probe.get(), nullptr);
  if (!x_input_method || x_input_method_server_runs()) return;
  log::debug("input method: no XIM server for the locale's X Input Method; using the simple one");
  g_object_set(settings, "gtk-im-module", "gtk-im-context-simple", nullptr);
}

CompositionKeeper::CompositionKeeper(WebKitWebView* view)
    : view_(view), cancellable_(g_cancellable_new()) {
  // Connected on the web view itself, so they run before WebKit's class handlers.
  signals_.push_back(connect(view, "button-press-event", on_button, this));
  signals_.push_back(connect(view, "button-release-event", on_button, this));
  signals_.push_back(connect(view, "focus-out-event", on_focus_out, this));
  signals_.push_back(connect(view, "key-press-event", on_key, this));
  signals_.push_back(connect(view, "key-release-event", on_key, this));
}

CompositionKeeper::~CompositionKeeper() {
  signals_.clear();
  g_cancellable_cancel(cancellable_.get());
  if (timeout_) g_source_remove(timeout_);
  for (GdkEvent* event : held_) gdk_event_free(event);
}

void CompositionKeeper::commit_preedit() {
  if (!preedit_showing(view_)) return;
  // Input methods commit what they compose when they lose the focus; the
  // focus comes straight back, as the web view keeps it.
  WebKitInputMethodContext* context = webkit_web_view_get_input_method_context(view_);
  webkit_input_method_context_notify_focus_out(context);
  webkit_input_method_context_notify_focus_in(context);
}

gboolean CompositionKeeper::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CompositionKeeper*>(data);
  if (self->replaying_) return FALSE;
  if (self->held_.empty()) {
    if (event->type != GDK_BUTTON_PRESS || !preedit_showing(self->view_)) return FALSE;
    self->held_since_ = g_get_monotonic_time();
    self->committed_ = false;
    self->round_trip();
    self->timeout_ = g_timeout_add(kHoldLimitMs, on_timeout, self);
  }
  // Later events wait too, so WebKit sees them in their order.
  self->held_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  return TRUE;
}

gboolean CompositionKeeper::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  // A key typed right after the click belongs after it; a press WebKit gives
  // back (on its way to the menu's shortcuts) goes on at once.
  auto* self = static_cast<CompositionKeeper*>(data);
  if (self->replaying_ || self->held_.empty() || self->passed_.contains(event)) {
    self->passed_.add(event);
    return FALSE;
  }
  self->held_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  return TRUE;
}

gboolean CompositionKeeper::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
  // Left to WebKit, the page keeps the composed text and the input method
  // then commits it a second time.
  static_cast<CompositionKeeper*>(data)->commit_preedit();
  return FALSE;
}

void CompositionKeeper::round_trip() {
  // A harmless question the web process answers in order with key events.
  webkit_web_view_can_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY,
                                              cancellable_.get(), on_round_trip, this);
}

void CompositionKeeper::on_round_trip(GObject* view, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, &raw_error);
  GErrorPtr error(raw_error);
  // Cancelled: the keeper is gone, or the events were already given back.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<CompositionKeeper*>(data);
  if (error || self->committed_) {
    self->release_held();
    return;
  }
  self->commit_preedit();
  self->committed_ = true;
  self->round_trip();
}

gboolean CompositionKeeper::on_timeout(gpointer data) {
  auto* self = static_cast<CompositionKeeper*>(data);
  self->timeout_ = 0;
  log::warning("input method: the web process did not answer in time; the click goes on");
  if (!self->committed_) self->commit_preedit();
  self->release_held();
  return G_SOURCE_REMOVE;
}

void CompositionKeeper::release_held() {
  if (timeout_) {
    g_source_remove(timeout_);
    timeout_ = 0;
  }
  g_cancellable_cancel(cancellable_.get());
  cancellable_.reset(g_cancellable_new());
  std::deque<GdkEvent*> events;
  events.swap(held_);
  log::debug("input method: " + std::to_string(events.size()) + " events held for " +
             std::to_string((g_get_monotonic_time() - held_since_) / 1000) + " ms");
  replay_held_events(std::move(events), alive_, replaying_);
}

}  // namespace velmar::gtk
