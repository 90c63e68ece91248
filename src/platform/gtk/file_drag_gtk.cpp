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

// The local paths of a URI list, or nothing unless every URI names a local file.
std::vector<std::string> local_file_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    gchar* host = nullptr;
    GCharPtr path{g_filename_from_uri(*uri, &host, nullptr)};  // null unless file:
    GCharPtr owned_host(host);
    if (!path || (host && g_strcmp0(host, "localhost") != 0)) {
      paths.clear();
      break;
    }
    paths.emplace_back(path.get());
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
  state_ = State::Idle;
  dropping_ = false;
  paths_.clear();
}

gboolean FileDragTarget::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                   guint time, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  // A drag that starts inside the application (a link, an image) is the page's.
  if (gtk_drag_get_source_widget(context) || !has_uri_list(context)) return FALSE;
  self->cancel_leave();
  self->x_ = x;
  self->y_ = y;
  switch (self->state_) {
    case State::Foreign: return FALSE;
    case State::Idle:
      // The first motion asks for the URIs; their arrival decides whose drag it is.
      self->state_ = State::Probing;
      self->paths_.clear();
      gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriListTarget), time);
      gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
      return TRUE;
    case State::Probing: gdk_drag_status(context, static_cast<GdkDragAction>(0), time); return TRUE;
    case State::Files:
      self->emit(platform::FileDrag::Kind::Over);
      gdk_drag_status(context, GDK_ACTION_COPY, time);
      return TRUE;
  }
  return FALSE;
}

gboolean FileDragTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  if (gtk_drag_get_source_widget(context) || !has_uri_list(context)) return FALSE;
  self->cancel_leave();
  if (self->state_ == State::Foreign || self->state_ == State::Idle) {
    self->reset();
    return FALSE;
  }
  self->dropping_ = true;
  self->x_ = x;
  self->y_ = y;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriListTarget), time);
  return TRUE;
}

void FileDragTarget::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                             GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  // In the other states the data was asked for by WebKit, for the page.
  if (self->state_ != State::Probing && self->state_ != State::Files) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const bool entering = self->state_ == State::Probing;
  self->paths_ = local_file_paths(selection);
  if (self->paths_.empty()) {
    // Links and other URIs belong to the page.
    if (self->dropping_) gtk_drag_finish(context, FALSE, FALSE, time);
    self->state_ = self->dropping_ ? State::Idle : State::Foreign;
    self->dropping_ = false;
    return;
  }
  self->state_ = State::Files;
  if (entering) self->emit(platform::FileDrag::Kind::Enter);
  if (self->dropping_) {
    self->emit(platform::FileDrag::Kind::Drop);
    gtk_drag_finish(context, TRUE, FALSE, time);
    self->reset();
  }
}

void FileDragTarget::on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* self = static_cast<FileDragTarget*>(data);
  if (self->state_ == State::Idle) return;
  // A foreign drag's leave is the page's too; ours is hidden from it.
  if (self->state_ != State::Foreign) g_signal_stop_emission_by_name(widget, "drag-leave");
  // Only a leave with no drop after it is one.
  self->cancel_leave();
  self->leave_timer_ = g_timeout_add(
      kLeaveDelayMs,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<FileDragTarget*>(data);
        self->leave_timer_ = 0;
        if (self->state_ == State::Files) self->emit(platform::FileDrag::Kind::Leave);
        self->reset();
        return G_SOURCE_REMOVE;
      },
      self);
}

}  // namespace velmar::gtk
