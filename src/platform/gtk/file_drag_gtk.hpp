// FileDragTarget: takes drags of local files from other programs on a widget
// before WebKit sees them and reports them as platform::FileDrag (enter, over,
// drop, leave). The page's own drags and dragged links reach the page.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class FileDragTarget {
 public:
  using Sink = std::function<void(const platform::FileDrag&)>;
  // Connects to `widget`; drags that carry no local files pass through untouched.
  FileDragTarget(GtkWidget* widget, Sink sink);
  ~FileDragTarget();
  FileDragTarget(const FileDragTarget&) = delete;
  FileDragTarget& operator=(const FileDragTarget&) = delete;

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info,
                      guint time, gpointer self);
  static void on_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  void emit(platform::FileDrag::Kind kind);
  void cancel_leave();
  void reset();

  Sink sink_;
  std::vector<SignalConnection> signals_;
  // Whose drag this is. A drag from another program offering a URI list is
  // Probing until its URIs arrive: then it is Files (taken) or Foreign (left
  // to the page, which sees it from the next motion on).
  enum class State { Idle, Probing, Files, Foreign };
  State state_ = State::Idle;
  // GTK 3 has no enter signal and reports leave before drop.
  bool dropping_ = false;
  std::vector<std::string> paths_;
  double x_ = 0, y_ = 0;
  guint leave_timer_ = 0;
};

}  // namespace velmar::gtk
