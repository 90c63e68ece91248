// NetworkWatch: GNetworkMonitor's changes, reduced to "reachable again".
#include "platform/gtk/network_gtk.hpp"

namespace velmar::gtk {

NetworkWatch::NetworkWatch(std::function<void()> on_available)
    : on_available_(std::move(on_available)) {
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  available_ = g_network_monitor_get_network_available(monitor);
  signals_.push_back(connect(monitor, "network-changed", on_changed, this));
}

void NetworkWatch::on_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<NetworkWatch*>(data);
  // The monitor also reports changes that leave the network reachable (a new
  // route, a second interface); only the way back from unreachable counts.
  const bool was_available = self->available_;
  self->available_ = available;
  if (available && !was_available) self->on_available_();
}

}  // namespace velmar::gtk
