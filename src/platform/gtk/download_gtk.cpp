// DownloadsGtk: WebKit's download signals translated for the shell.
#include "platform/gtk/download_gtk.hpp"

#include "platform/gtk/window_gtk.hpp"

namespace velmar::gtk {
namespace {

// How a download failed, by WebKit's error.
platform::DownloadOutcome outcome_of(const GError* error, WebKitDownload* download) {
  using Outcome = platform::DownloadOutcome;
  if (WebKitURIResponse* response = webkit_download_get_response(download)) {
    if (webkit_uri_response_get_status_code(response) >= 400) return Outcome::ServerRefused;
  }
  if (!error) return Outcome::Failed;
  if (error->domain == WEBKIT_DOWNLOAD_ERROR) {
    switch (error->code) {
      case WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER: return Outcome::Cancelled;
      case WEBKIT_DOWNLOAD_ERROR_NETWORK: return Outcome::Network;
      case WEBKIT_DOWNLOAD_ERROR_DESTINATION: return Outcome::NotWritable;
      default: return Outcome::Failed;
    }
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NO_SPACE: return Outcome::DiskFull;
      case G_IO_ERROR_PERMISSION_DENIED:
      case G_IO_ERROR_READ_ONLY:
      case G_IO_ERROR_IS_DIRECTORY:
      case G_IO_ERROR_NOT_DIRECTORY: return Outcome::NotWritable;
      case G_IO_ERROR_CANCELLED: return Outcome::Cancelled;
      default: return Outcome::Network;  // the connection's reads and writes
    }
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? Outcome::Cancelled : Outcome::Network;
  }
  // The TLS library and name resolution speak for the network too.
  if (error->domain == G_TLS_ERROR || error->domain == G_RESOLVER_ERROR) return Outcome::Network;
  return Outcome::Failed;
}

}  // namespace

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
  active.signals.push_back(connect(download, "received-data", on_received, self));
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
  static_cast<DownloadsGtk*>(data)->fail(download, error ? error->message : "unknown error",
                                         outcome_of(error, download));
}

void DownloadsGtk::on_finished(WebKitDownload* download, gpointer data) {
  // Also emitted after "failed"; either way the download is over.
  auto* self = static_cast<DownloadsGtk*>(data);
  auto found = self->active_.find(download);
  if (found == self->active_.end()) return;
  Active active = std::move(found->second);
  self->active_.erase(found);
  active.signals.clear();
  if (active.destination.ended) active.destination.ended(platform::DownloadOutcome::Completed);
}

void DownloadsGtk::on_received(WebKitDownload* download, guint64, gpointer data) {
  auto* self = static_cast<DownloadsGtk*>(data);
  auto found = self->active_.find(download);
  if (found == self->active_.end() || !found->second.destination.progressed) return;
  WebKitURIResponse* response = webkit_download_get_response(download);
  found->second.destination.progressed(
      webkit_download_get_received_data_length(download),
      response ? webkit_uri_response_get_content_length(response) : 0);
}

void DownloadsGtk::fail(WebKitDownload* download, const std::string& reason,
                        platform::DownloadOutcome outcome) {
  auto found = active_.find(download);
  if (found == active_.end()) return;
  Active active = std::move(found->second);
  active_.erase(found);
  active.signals.clear();
  if (active.destination.failed) active.destination.failed(reason);
  if (active.destination.ended) active.destination.ended(outcome);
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
