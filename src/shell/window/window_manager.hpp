// WindowManager: opens windows from WindowSpecs, keeps them by label and
// answers everything their web views report. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/deferred.hpp"
#include "base/result.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/consent/consent.hpp"
#include "shell/notifications/notifications.hpp"
#include "shell/task_runtime.hpp"

namespace velmar {

class WindowManager {
 public:
  // Hooks through which events and command families take part. Unset hooks
  // mean nobody listens: closes are not prevented, drags reach nobody.
  struct Hooks {
    // True when a listener prevents closing the window with this label.
    std::function<bool(const std::string& label)> close_prevented;
    // Drag events for the web view with this label.
    std::function<void(const std::string& label, const platform::FileDrag&)> file_drag;
    // Called with the label of each destroyed window.
    std::function<void(const std::string& label)> destroyed;
    // A window and its web view (one handle: same label) have been opened.
    std::function<void(const std::shared_ptr<WebViewHandle>& view)> opened;
    // The window's own events: resize, move, focus, blur, scale change.
    std::function<void(const std::string& label, const char* event, nlohmann::json payload)>
        window_event;
    // Asked in order for every parseable navigation; false cancels it.
    std::vector<std::function<bool(const std::string& url)>> navigation_guards;
    // A download is saved there: the hook may add reports of its own.
    std::function<void(platform::DownloadDestination& destination)> download;
  };

  WindowManager(platform::App& app, const AppContext& context, PageBridge& bridge,
                TaskRuntime& tasks);
  ~WindowManager();

  Hooks& hooks() { return hooks_; }
  // Opens a window and its web view; fails with the refusal texts of the rules.
  Result<void> open(const WindowSpec& spec);
  // Raised when the last window has been destroyed.
  void on_last_window_closed(std::function<void()> callback) {
    last_window_closed_ = std::move(callback);
  }
  std::set<std::string> labels() const;
  // Brings every window to the user (unminimized, raised, focused); false
  // when there is none.
  bool present_all();
  // A scheme request of a web view already torn down: answered as the
  // scheme answers when the web view is gone (invokes fail with the bridge's
  // text, local content is looked up for no page's origin).
  void answer_without_web_view(const std::string& scheme, platform::HttpRequest request,
                               platform::Responder respond);

 private:
  class ManagedWindow;
  void forget(const std::string& label);
  const std::vector<std::string>& spelling();

  platform::App& app_;
  const AppContext& context_;
  PageBridge& bridge_;
  TaskRuntime& tasks_;
  Hooks hooks_;
  // Decided when the first window opens, for every browsing context.
  std::optional<platform::ContentSandbox> sandbox_;
  std::function<void()> last_window_closed_;
  ConsentMemory consents_;  // the user's answers, for every window; outlives them
  std::map<std::string, std::shared_ptr<ManagedWindow>> windows_;
  NotificationGate notifications_;  // one budget for every window
  std::optional<std::vector<std::string>> spelling_;  // chosen at the first window
  Lifetime lifetime_;  // watched by work posted on the manager's behalf
};

}  // namespace velmar
