// The listener registry and delivery of emitted events.
#include "shell/events/event_hub.hpp"

#include "shell/bridge/invoke.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/bridge/page_scripts.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {

void EventHub::add_webview(const std::shared_ptr<WebViewHandle>& view) {
  // The map holds weak pointers, so registering a view does not keep it alive. A view added under
  // a label already present takes its place.
  std::lock_guard lock(views_mutex_);
  views_[view->webview_label()] = view;
}

void EventHub::remove_webview(const std::string& label) {
  // Takes the locks in the same order as emit(); the opposite order could deadlock the two.
  // Holding both removes the view and its listeners as one step.
  std::lock_guard registry_lock(registry_mutex_);
  std::lock_guard views_lock(views_mutex_);
  views_.erase(label);
  registry_.erase(label);
}

// The callback given to the web view uses `this`, so the hub must outlive every evaluation still
// pending.
void EventHub::listen(const std::weak_ptr<WebViewHandle>& view, const std::string& event,
                      const EventTarget& target, std::uint32_t handler,
                      std::function<void(Result<std::uint32_t>)> done) {
  static constexpr const char* kGone = "failed to acquire webview reference";
  auto page = view.lock();
  if (!page) return done(fail(ErrorKind::NotFound, kGone));
  // Ids start at 0 and are shared by all web views, which lets unlisten() find a listener by event
  // and id without its label. An id whose script is refused is not given out again.
  const std::uint32_t id = next_id_.fetch_add(1);
  // Recorded once the page's web view has taken the script: an emit selects
  // the listener only after that, and its script follows the listen script
  // through the web view's one ordered evaluation queue.
  page->evaluate(
      fill_script_raw(scripts::listen_text(), {{"__EVENT_NAME__", to_json_text(event)},
                                               {"__LISTENER_ID__", std::to_string(id)},
                                               {"__TARGET__", event_target_json(target)},
                                               {"__HANDLER_ID__", std::to_string(handler)}}),
      [this, label = page->webview_label(), event, target, id,
       done = std::move(done)](bool accepted) {
        if (!accepted) return done(fail(ErrorKind::NotFound, kGone));
        {
          // The lock ends before `done` runs, so `done` may call back into the hub without locking
          // the same mutex twice.
          std::lock_guard lock(registry_mutex_);
          registry_[label][event].push_back({target, id});
        }
        done(id);
      });
}

void EventHub::unlisten(const std::string& event, std::uint32_t id) {
  std::lock_guard lock(registry_mutex_);
  for (auto& [label, names] : registry_) {
    auto found = names.find(event);
    if (found == names.end()) continue;
    std::erase_if(found->second, [id](const Listener& l) { return l.id == id; });
    // Dropping an empty name spares emit() a script for a page that no longer listens to it.
    if (found->second.empty()) names.erase(found);
  }
}

Result<void> EventHub::emit(const std::string& event, const nlohmann::json& payload,
                            const EventSelection& selection) {
  if (!is_valid_event_name(event)) {
    return fail(ErrorKind::InvalidInput,
                "only alphanumeric, '-', '/', ':', '_' permitted for event names: " + event);
  }
  // The name is checked and the payload written once for all pages, before any lock is taken, so
  // bad input returns without touching the registry.
  auto payload_json = write_json(payload);
  if (!payload_json) return fail(ErrorKind::InvalidInput, payload_json.error());
  const std::string name_json = to_json_text(event);

  std::lock_guard registry_lock(registry_mutex_);
  std::lock_guard views_lock(views_mutex_);
  for (const auto& [label, names] : registry_) {
    auto found = names.find(event);
    if (found == names.end()) continue;
    auto view = views_.find(label);
    // A label without a view, or with one already destroyed, is skipped and its listeners stay
    // recorded until remove_webview() or clear().
    auto page = view == views_.end() ? nullptr : view->second.lock();
    if (!page) continue;
    // One script serves all selected listeners of a page; their ids keep the order of
    // registration.
    nlohmann::json ids = nlohmann::json::array();
    for (const Listener& listener : found->second) {
      if (selection.selects(listener.target)) ids.push_back(listener.id);
    }
    page->evaluate(fill_script_raw(scripts::emit_text(), {{"__EVENT_NAME__", name_json},
                                                          {"__PAYLOAD__", *payload_json},
                                                          {"__LISTENER_IDS__", ids.dump()}}));
  }
  // Success means the event was valid, not that some page listened to it or has run the script.
  return {};
}

bool EventHub::has_listener(const std::string& event,
                            const std::function<bool(const EventTarget&)>& match) const {
  std::lock_guard lock(registry_mutex_);
  for (const auto& [label, names] : registry_) {
    auto found = names.find(event);
    if (found == names.end()) continue;
    for (const Listener& listener : found->second) {
      // Runs with the registry locked, so `match` must not call hub methods that take that lock.
      if (match(listener.target)) return true;
    }
  }
  return false;
}

// Views stay registered and the id counter goes on, so pages can listen again and get ids not used
// before the clearing.
void EventHub::clear() {
  std::lock_guard lock(registry_mutex_);
  registry_.clear();
}

}  // namespace velmar
