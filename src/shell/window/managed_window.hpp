// WindowManager::ManagedWindow: one window's receiver of the platform's
// reports (navigation, loads and their failures, downloads, scheme requests,
// messages, notifications). Private to the window manager's files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/platform.hpp"
#include "shell/consent/consent.hpp"
#include "shell/window/builtin_page.hpp"
#include "shell/window/external_links.hpp"
#include "shell/window/recovery.hpp"
#include "shell/window/script_queue.hpp"
#include "shell/window/window_manager.hpp"

namespace velmar {

class WindowManager::ManagedWindow final : public platform::WindowEvents,
                                           public std::enable_shared_from_this<ManagedWindow> {
 public:
  ManagedWindow(WindowManager& owner, std::string label, std::string origin);

  void attach(std::unique_ptr<platform::Window> native);
  void present();
  const std::shared_ptr<WebViewHandle>& handle() const;
  void make_handle();

  // platform::WindowEvents
  bool on_close_requested() override;
  void on_destroyed() override;
  bool on_navigation(const platform::NavigationRequest& request) override;
  void on_frame_input(const platform::FrameInput& input) override;
  bool on_new_window(const std::string& url) override;
  // Printing is the webview print command's, which the grant decides; a
  // frame's native print (a sub-frame, or a frame's contentWindow.print from
  // the page) would go round it.
  bool on_print_request() override;
  bool on_undisplayable_response(const std::string&) override;
  std::optional<platform::DownloadDestination> on_download(const std::string& suggested) override;
  void on_load(platform::LoadEvent event, const std::string& url) override;
  void on_address_changed(const std::string& url) override;
  bool on_load_failed(const std::string& url, const platform::LoadError& error) override;
  void on_network_available() override;
  void on_web_process_terminated() override;
  void on_file_drag(const platform::FileDrag& drag) override;
  void on_resized(unsigned width, unsigned height) override;
  void on_moved(int x, int y) override;
  void on_focus_changed(bool focused) override;
  void on_scale_changed(double scale, unsigned width, unsigned height) override;
  bool on_side_button(const platform::SideButtonEvent& event) override;
  void on_scheme_request(const std::string& scheme, platform::HttpRequest request,
                         platform::Responder respond) override;
  void on_script_message(const std::string& frame_url, std::optional<std::string> text) override;
  std::optional<platform::NotificationText> on_notification(
      const platform::NotificationRequest& request,
      const platform::NotificationService& service) override;
  void on_notification_clicked() override;
  void on_consent_request(const platform::ConsentRequest& request,
                          platform::ConsentAnswer answer) override;
  std::optional<platform::ConsentState> on_consent_query(const std::string& name,
                                                         const std::string& origin) override;
  void on_capture_changed(const platform::CaptureState& state) override;
  void on_capture_stop_requested() override;
  std::optional<std::string> on_paste_requested(platform::PasteSource source,
                                                const std::vector<std::string>& types) override;
  void on_paste_data(platform::PasteSource source, const std::string& type,
                     std::optional<std::string> bytes, std::function<void()> paste) override;

 private:
  void window_event(const char* name, nlohmann::json payload);

  // Another program for an address the web view cannot show, if the user may have it.
  void open_elsewhere(const platform::NavigationRequest& request, const std::string& scheme);

  WindowManager& owner_;
  const std::string label_;
  const std::string origin_;
  ExternalLinks external_;
  ConsentBroker consent_;
  TaskRuntime::Sequence messages_;
  ScriptQueue scripts_;
  std::unique_ptr<platform::Window> native_;
  std::shared_ptr<WebViewHandle> handle_;

  // Recovery of a page that could not be shown.
  void show_builtin(const BuiltinPageContent& page);
  void retry_offline();
  // Runs `task` after `delay` unless a page commits or another task is planned first.
  void later(Milliseconds delay, std::function<void(ManagedWindow&)> task);

  bool showing_builtin_ = false;
  std::string builtin_html_, builtin_url_;  // the page shown last and the address it stands for
  bool builtin_reshown_ = false;
  bool retry_by_itself_ = false;  // the failed page is retried on a schedule
  std::string address_;  // the view's address while it showed the site, same-document moves too
  std::string failed_url_;
  unsigned offline_attempts_ = 0;
  CrashBackoff crashes_;
  std::uint64_t generation_ = 0;
};

}  // namespace velmar
