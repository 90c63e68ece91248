// File drags taken by the shell: the page never receives a native file drop
// and the web view never opens a dropped file.
#include "platform/gtk/file_drag_gtk.hpp"

namespace velmar::gtk {
namespace {

constexpr const char* kUriListTarget = "text/uri-list";
// How long a leave waits for the drop that GTK reports after it.
constexpr guint kLeaveDelayMs = 150;

bool has_uri_list(GdkDragContext* context) {
  const GdkAtom target = gdk_atom_intern_static_string(kUriListTarget);
  for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next) {
    if (GDK_POINTER_TO_ATOM(item->data) == target) return true;
  }
  return false;
}

std::vector<std::string> file_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (GCharPtr path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

FileDragTarget::FileDragTarget(GtkWidget* widget, Sink sink) : sink_(std::move(sink)) {
  // Connected on the widget itself, so they run before WebKit's class handlers.
  signals_.push_back(connect(widget, "drag-motion", on_motion, this));
  signals_.push_back(connect(widget, "drag-drop", on_drop, this));
  signals_.push_back(connect(widget, "drag-data-received", on_data, this));
  signals_.push_back(connect(widget, "drag-leave", on_leave, this));
}

FileDragTarget::~FileDragTarget() { cancel_leave(); }

void FileDragTarget::emit(platform::FileDrag::Kind kind) { sink_({kind, paths_, x_, y_}); }

void FileDragTarget::cancel_leave() {
  if (leave_timer_) g_source_remove(leave_timer_);
  leave_timer_ = 0;
}

void FileDragTarget::reset() {
  cancel_leave();
  active_ = dropping_ = false;
  paths_.clear();
}

gboolean FileDragTarget::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                   guint time, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  if (!has_uri_list(context)) return FALSE;  // not a file drag: the page handles it
  self->cancel_leave();
  self->x_ = x;
  self->y_ = y;
  if (!self->active_) {
    // The first motion asks for the paths; their arrival reports the entry.
    self->active_ = true;
    self->paths_.clear();
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriListTarget), time);
  } else if (!self->paths_.empty()) {
    self->emit(platform::FileDrag::Kind::Over);
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean FileDragTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  if (!has_uri_list(context)) return FALSE;
  self->cancel_leave();
  self->active_ = self->dropping_ = true;
  self->x_ = x;
  self->y_ = y;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriListTarget), time);
  return TRUE;
}

void FileDragTarget::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                             GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  if (!self->active_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const bool first = self->paths_.empty();
  self->paths_ = file_paths(selection);
  if (self->dropping_) {
    self->emit(platform::FileDrag::Kind::Drop);
    gtk_drag_finish(context, TRUE, FALSE, time);
    self->reset();
  } else if (first) {
    self->emit(platform::FileDrag::Kind::Enter);
  }
}

void FileDragTarget::on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  if (!self->active_) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // Only a leave with no drop after it is one.
  self->cancel_leave();
  self->leave_timer_ = g_timeout_add(
      kLeaveDelayMs,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<FileDragTarget*>(data);
        self->leave_timer_ = 0;
        if (!self->dropping_) {
          self->emit(platform::FileDrag::Kind::Leave);
          self->reset();
        }
        return G_SOURCE_REMOVE;
      },
      self);
}

}  // namespace velmar::gtk
