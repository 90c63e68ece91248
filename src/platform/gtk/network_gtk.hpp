// NetworkWatch: tells when the system's network becomes reachable again
// (GIO's network monitor), so that pages that failed offline can retry.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar::gtk {

class NetworkWatch {
 public:
  explicit NetworkWatch(std::function<void()> on_available);
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

 private:
  static void on_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);

  std::function<void()> on_available_;
  bool available_ = true;
  std::vector<SignalConnection> signals_;
};

}  // namespace velmar::gtk
