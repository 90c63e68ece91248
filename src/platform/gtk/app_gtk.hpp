// GtkApp: the application object on GTK 3 — event loop, web contexts, windows.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <set>
#include <string>

#include "platform/gtk/desktop_gtk.hpp"
#include "platform/gtk/download_gtk.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/log_gtk.hpp"
#include "platform/gtk/network_gtk.hpp"
#include "platform/gtk/sandbox_gtk.hpp"
#include "platform/gtk/single_instance_gtk.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

// A declaration is enough here: the set below holds pointers and compares them by address, so this
// header needs no window definition.
class WindowGtk;

class GtkApp final : public platform::App {
 public:
  GtkApp(platform::AppIdentity identity, std::unique_ptr<SingleInstance> instance,
         std::unique_ptr<SandboxCheck> sandbox);
  ~GtkApp() override;

  std::string os_name() const override { return "linux"; }
  std::string user_agent_platform() const override;
  std::optional<std::filesystem::path> downloads_dir() const override;
  std::optional<std::filesystem::path> user_folder(platform::UserFolder folder) const override;
  bool dark_appearance() const override;
  std::optional<std::pair<double, double>> work_area() const override;
  std::vector<platform::Screen> screens() const override;
  std::vector<std::string> spelling_dictionaries() const override;
  void cancel_downloads(const std::string& reason) override;
  Result<void> install_menu(const platform::Menu& menu) override;
  Result<std::unique_ptr<platform::Window>> create_window(const platform::WindowSetup& setup,
                                                          platform::WindowEvents& events) override;
  platform::Window* find_window(const std::string& label) override;
  platform::InstanceClaim claim_instance(std::chrono::milliseconds budget) override;
  int run(platform::AppEvents& events) override;
  void exit(int code) override;
  void post(std::function<void()> task) override;
  void open_external(const std::string& url) override;
  std::optional<std::string> default_program(const std::string& scheme) const override;
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  platform::SandboxSupport sandbox_support() override;
  platform::Desktop& desktop() override { return desktop_; }

  const platform::AppIdentity& identity() const { return identity_; }
  // The shell's receiver while the loop runs, else null.
  platform::AppEvents* events() const { return events_; }

  // Used by windows.
  const platform::Menu* menu() const { return menu_installed_ ? &menu_ : nullptr; }
  void quit_requested();
  // Takes a bare pointer and no ownership. Registering the same window twice leaves one entry, and
  // a window has to be unregistered before it is destroyed or windows() would hand out a dangling
  // pointer.
  void register_window(WindowGtk* window) { windows_.insert(window); }
  void unregister_window(WindowGtk* window) { windows_.erase(window); }
  // This is the live set, not a snapshot. Code that may close windows while looping should loop
  // over a copy, since erasing the current entry invalidates the iterator.
  const std::set<WindowGtk*>& windows() const { return windows_; }
  // The browsing context for a data store, created on first use.
  Result<WebKitWebContext*> web_context(const platform::WindowSetup& setup);

 private:
  void watch_theme();

  // Must stay declared before desktop_, which is built from it: members are initialized in
  // declaration order, whatever the constructor's list says.
  platform::AppIdentity identity_;
  DesktopGtk desktop_{identity_};
  platform::Menu menu_;
  // Lets menu() return null until a menu is installed, so a window can tell "no menu" from an
  // installed but empty one.
  bool menu_installed_ = false;
  // Borrowed: run() receives it by reference. Callers of events() have to check for null.
  platform::AppEvents* events_ = nullptr;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
  // Not owned: create_window gives the window itself to its caller as a unique_ptr.
  std::set<WindowGtk*> windows_;
  std::map<std::string, GObjectPtr<WebKitWebContext>> contexts_;
  DownloadsGtk downloads_;  // after the contexts: disconnects from them first
  std::unique_ptr<NetworkWatch> network_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<SandboxCheck> sandbox_;
  // Declared after the other members that need cleaning up, so these connections are the first to
  // go once the destructor's body has run.
  std::vector<SignalConnection> theme_signals_;
  bool last_theme_dark_ = false;
};

}  // namespace velmar::gtk
