// DownloadsGtk: WebKit's download signals translated for the shell.
#include "platform/gtk/download_gtk.hpp"

#include "platform/gtk/window_gtk.hpp"

namespace velmar::gtk {
// The shell cancels downloads when it quits; one still running when the
// platform goes is cancelled too, so that its files are removed.
DownloadsGtk::~DownloadsGtk() { cancel_all("the platform closed"); }

void DownloadsGtk::watch(WebKitWebContext* context) {
  started_.push_back(connect(context, "download-started", on_started, this));
}

void DownloadsGtk::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // Not tracked: the handler goes with the download, and the tracker lives as
  // long as the event loop.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

gboolean DownloadsGtk::on_decide_destination(WebKitDownload* download, const gchar* suggested,
                                             gpointer data) {
  auto* self = static_cast<DownloadsGtk*>(data);
  WindowGtk* window = WindowGtk::from_web_view(webkit_download_get_web_view(download));
  auto destination =
      window ? window->events().on_download(suggested ? suggested : "") : std::nullopt;
  if (!destination) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The shell has claimed the file (created it exclusively), so WebKit must
  // overwrite that empty placeholder instead of failing on it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, destination->path.c_str());
  Active& active = self->active_[download];
  active.download = retain(download);
  active.destination = std::move(*destination);
  active.signals.push_back(connect(download, "created-destination", on_created, self));
  active.signals.push_back(connect(download, "failed", on_failed, self));
  active.signals.push_back(connect(download, "finished", on_finished, self));
  return TRUE;
}

void DownloadsGtk::on_created(WebKitDownload* download, const gchar*, gpointer data) {
  auto* self = static_cast<DownloadsGtk*>(data);
  auto found = self->active_.find(download);
  if (found != self->active_.end() && found->second.destination.created) {
    found->second.destination.created();
  }
}

void DownloadsGtk::on_failed(WebKitDownload* download, GError* error, gpointer data) {
  static_cast<DownloadsGtk*>(data)->fail(download, error ? error->message : "unknown error");
}

void DownloadsGtk::on_finished(WebKitDownload* download, gpointer data) {
  // Also emitted after "failed"; either way the download is over.
  static_cast<DownloadsGtk*>(data)->active_.erase(download);
}

void DownloadsGtk::fail(WebKitDownload* download, const std::string& reason) {
  auto found = active_.find(download);
  if (found == active_.end()) return;
  Active active = std::move(found->second);
  active_.erase(found);
  active.signals.clear();
  if (active.destination.failed) active.destination.failed(reason);
}

void DownloadsGtk::cancel_all(const std::string& reason) {
  while (!active_.empty()) {
    WebKitDownload* download = active_.begin()->first;
    active_.begin()->second.signals.clear();
    webkit_download_cancel(download);
    fail(download, reason);
  }
}

}  // namespace velmar::gtk
