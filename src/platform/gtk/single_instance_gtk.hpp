// SingleInstance: one running instance per desktop session. The first process
// owns the application identifier on the session bus; a later launch asks it
// to re-open (GApplication's "activate") and ends.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class SingleInstance {
 public:
  // `reopen` runs on the main thread each time a later launch asks.
  explicit SingleInstance(std::function<void()> reopen) : reopen_(std::move(reopen)) {}
  platform::InstanceRole claim(const std::string& identifier);

 private:
  std::function<void()> reopen_;
  GObjectPtr<GApplication> application_;
  SignalConnection activate_;
};

}  // namespace velmar::gtk
