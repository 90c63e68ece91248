// CompositionKeeper: a syllable still being composed in a page's field is
// committed into that field when a click or a window focus change moves the
// focus away, as a native text entry keeps it. (On Tab the input method
// commits by itself before the key moves the focus.)
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/held_events_gtk.hpp"

namespace velmar::gtk {

// Once the display is open: when GTK would fall back, by the locale, to its
// X Input Method module while no XIM server runs, the simple input method
// takes its place (input_method_gtk.cpp says why).
void avoid_serverless_x_input_method();

class CompositionKeeper {
 public:
  explicit CompositionKeeper(WebKitWebView* view);
  ~CompositionKeeper();
  CompositionKeeper(const CompositionKeeper&) = delete;
  CompositionKeeper& operator=(const CompositionKeeper&) = delete;

 private:
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self);
  static void on_round_trip(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_timeout(gpointer self);

  void commit_preedit();
  void round_trip();
  void release_held();

  WebKitWebView* view_;
  std::vector<SignalConnection> signals_;
  // Button and key events taken from WebKit while the commit travels to the page.
  std::deque<GdkEvent*> held_;
  bool committed_ = false;  // the held press's composition
  gint64 held_since_ = 0;
  bool replaying_ = false;
  PassedKeyPresses passed_;  // what WebKit may give back, never to be held
  guint timeout_ = 0;
  GObjectPtr<GCancellable> cancellable_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmar::gtk
