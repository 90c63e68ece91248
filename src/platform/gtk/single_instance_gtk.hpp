// SingleInstance: one running instance per desktop session. The first process
// owns the application identifier on the session bus and answers a method of
// velmar's own; a later launch calls it to have the windows presented.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // `reopen` runs on the main thread each time a later launch asks, and says
  // whether the windows were presented. Set before the main loop runs.
  void on_reopen(std::function<bool()> reopen) { reopen_ = std::move(reopen); }
  // Claims `identifier` on a thread of its own; the next claim() reports
  // its outcome. Method calls are still served on the main thread.
  void start_claim(const std::string& identifier, std::chrono::milliseconds budget);
  platform::InstanceClaim claim(const std::string& identifier, std::chrono::milliseconds budget);

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  // Connects, serves the method and requests the name; nothing when another
  // process owns it (kept in other_owner_ for ask_owner).
  std::optional<platform::InstanceClaim> request_name(const std::string& identifier,
                                                      Deadline deadline);
  platform::InstanceClaim ask_owner(const std::string& identifier, Deadline deadline);

  static void on_method_call(GDBusConnection*, const char* sender, const char* path,
                             const char* interface, const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);

  std::function<bool()> reopen_;
  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
  GObjectPtr<GDBusConnection> other_owner_;
  std::thread early_;
  std::optional<platform::InstanceClaim> early_outcome_;
};

}  // namespace velmar::gtk
