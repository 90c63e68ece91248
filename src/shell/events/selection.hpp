// Which listeners an emitted event reaches, by the listener's own target.
#pragma once

#include <string>

#include "shell/events/event_target.hpp"

namespace velmar {

class EventSelection {
 public:
  // Every listener of the name (`emit`, and `emit_to` an Any target).
  static EventSelection all() { return EventSelection(Mode::All, {}); }
  // `emit_to` a target: Any listeners, and the matches of the target table.
  static EventSelection to(EventTarget target) { return EventSelection(Mode::To, target); }
  // The shell's own window events: Any, Window L and WebviewWindow L (never AnyLabel).
  static EventSelection window_event(std::string label) {
    return EventSelection(Mode::WindowEvent, {EventTarget::Kind::Window, std::move(label)});
  }
  // Events of a web view that is not a web-view window's content: Any,
  // Webview L and WebviewWindow L.
  static EventSelection webview_event(std::string label) {
    return EventSelection(Mode::WebviewEvent, {EventTarget::Kind::Webview, std::move(label)});
  }

  bool selects(const EventTarget& listener) const;

 private:
  enum class Mode { All, To, WindowEvent, WebviewEvent };
  EventSelection(Mode mode, EventTarget target) : mode_(mode), target_(std::move(target)) {}

  Mode mode_;
  EventTarget target_;
};

}  // namespace velmar
