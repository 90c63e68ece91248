// EventHub: the host side of the events between host and page. It keeps the
// process's listener registry (which page listens to which event name, with
// which target) and delivers emitted events to the pages' registries by
// evaluating scripts in their web views. Callable from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/events/event_target.hpp"
#include "shell/events/selection.hpp"

namespace velmar {

class WebViewHandle;

// Names of the events the shell emits itself.
namespace events {
inline constexpr const char* kResize = "deskhost://resize";
inline constexpr const char* kMove = "deskhost://move";
inline constexpr const char* kCloseRequested = "deskhost://close-requested";
inline constexpr const char* kDestroyed = "deskhost://destroyed";
inline constexpr const char* kFocus = "deskhost://focus";
inline constexpr const char* kBlur = "deskhost://blur";
inline constexpr const char* kScaleChange = "deskhost://scale-change";
inline constexpr const char* kThemeChanged = "deskhost://theme-changed";
inline constexpr const char* kDragEnter = "deskhost://drag-enter";
inline constexpr const char* kDragOver = "deskhost://drag-over";
inline constexpr const char* kDragDrop = "deskhost://drag-drop";
inline constexpr const char* kDragLeave = "deskhost://drag-leave";
inline constexpr const char* kWindowCreated = "deskhost://window-created";
inline constexpr const char* kWebviewCreated = "deskhost://webview-created";
}  // namespace events

class EventHub {
 public:
  // A web view that can receive deliveries, known by its web view label.
  void add_webview(const std::shared_ptr<WebViewHandle>& view);
  // The web view is gone: it receives nothing more, and the listeners it
  // registered no longer count (a later window may reuse the label).
  void remove_webview(const std::string& label);

  // Registers a listener of the page in `view` and tells `done` its id, or the
  // failure when the page's web view is gone. The listener is recorded only
  // once its script was handed to the web view, so `done` may be called later,
  // on another thread.
  void listen(const std::weak_ptr<WebViewHandle>& view, const std::string& event,
              const EventTarget& target, std::uint32_t handler,
              std::function<void(Result<std::uint32_t>)> done);
  // Removes the listener id from every web view's entries for `event`.
  void unlisten(const std::string& event, std::uint32_t id);
  // Delivers `payload` (null for none) to the selected listeners, in the
  // order they registered.
  Result<void> emit(const std::string& event, const nlohmann::json& payload,
                    const EventSelection& selection);
  // True when some web view listens to `event` with a target that `match` accepts.
  bool has_listener(const std::string& event,
                    const std::function<bool(const EventTarget&)>& match) const;
  // Drops every listener: pages hold nothing through the registry any more.
  void clear();

 private:
  struct Listener {
    EventTarget target;
    std::uint32_t id;
  };
  // web view label -> event name -> listeners in registration order.
  using Registry = std::map<std::string, std::map<std::string, std::vector<Listener>>>;

  mutable std::mutex registry_mutex_;  // guards registry_; taken before views_mutex_
  Registry registry_;
  std::mutex views_mutex_;  // guards views_
  std::map<std::string, std::weak_ptr<WebViewHandle>> views_;
  std::atomic<std::uint32_t> next_id_{0};
};

}  // namespace velmar
