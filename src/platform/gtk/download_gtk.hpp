// Downloads of every browsing context: the shell picks each destination,
// hears of each failure and orders the cancelling of those still running.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class DownloadsGtk {
 public:
  DownloadsGtk() = default;
  DownloadsGtk(const DownloadsGtk&) = delete;
  DownloadsGtk& operator=(const DownloadsGtk&) = delete;
  ~DownloadsGtk();

  void watch(WebKitWebContext* context);
  // Cancels every unfinished download, removes its files and reports it failed.
  void cancel_all(const std::string& reason);

 private:
  struct Active {
    GObjectPtr<WebKitDownload> download;
    platform::DownloadDestination destination;
    std::vector<SignalConnection> signals;
  };

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested,
                                        gpointer self);
  static void on_created(WebKitDownload* download, const gchar* destination, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);
  static void on_received(WebKitDownload* download, guint64 length, gpointer self);
  void fail(WebKitDownload* download, const std::string& reason,
            platform::DownloadOutcome outcome = platform::DownloadOutcome::Cancelled);

  std::vector<SignalConnection> started_;
  std::map<WebKitDownload*, Active> active_;
};

}  // namespace velmar::gtk
