// PasteGate: the shell looks at the clipboard before the web view pastes.
//
// On a paste key the key is taken from WebKit, the clipboard's types asked
// for and the shell asked which type it wants; when it wants one, that type's
// data is read and handed to it, and the key goes back to WebKit once the
// shell lets the paste go on. Keys typed meanwhile wait behind it, in their
// order. Edit > Paste goes the same way, then runs the web view's Paste.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/held_events_gtk.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class PasteGate {
 public:
  PasteGate(WebKitWebView* view, platform::WindowEvents& events);
  ~PasteGate();
  PasteGate(const PasteGate&) = delete;
  PasteGate& operator=(const PasteGate&) = delete;

  // Edit > Paste while this web view has the focus.
  void paste_from_menu();

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_timeout(gpointer self);

  void begin(platform::PasteSource source);
  void on_targets(GdkAtom* targets, int count);
  void on_contents(const std::string& type, GtkSelectionData* data);
  // Lets the held paste go on: the key back to WebKit, or the menu's Paste.
  void finish();

  WebKitWebView* view_;
  platform::WindowEvents& events_;
  std::vector<SignalConnection> signals_;
  // The paste being prepared: its source, and for a key the key and every
  // key event after it, taken from WebKit.
  bool pending_ = false;
  platform::PasteSource source_ = platform::PasteSource::Key;
  std::deque<GdkEvent*> held_;
  // Bumped for each paste: a late clipboard answer for an earlier one is dropped.
  unsigned serial_ = 0;
  guint timeout_ = 0;
  bool replaying_ = false;
  // The key presses let through to WebKit, which gives back those the page
  // left unhandled: a paste key that comes back must reach the menu's
  // shortcut, not start another paste.
  PassedKeyPresses passed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmar::gtk
