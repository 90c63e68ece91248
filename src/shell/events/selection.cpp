// The selection tables of emit-to-target, window events and web-view events.
#include "shell/events/selection.hpp"

namespace velmar {

// An Any listener matches in every mode; other listeners are matched by label and kind. An event
// sent to Window "main" reaches the Window and AnyLabel listeners of "main", but not its
// WebviewWindow listener.
bool EventSelection::selects(const EventTarget& listener) const {
  using Kind = EventTarget::Kind;
  if (mode_ == Mode::All || listener.kind == Kind::Any) return true;
  // Without the has_label test, an App listener's empty label would equal an empty target label.
  const bool same_label = has_label(listener.kind) && listener.label == target_.label;
  switch (mode_) {
    case Mode::WindowEvent:
      return same_label && (listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow);
    case Mode::WebviewEvent:
      return same_label && (listener.kind == Kind::Webview || listener.kind == Kind::WebviewWindow);
    case Mode::To: break;
    case Mode::All: return true;
  }
  switch (target_.kind) {
    case Kind::Any: return true;
    case Kind::App: return listener.kind == Kind::App;
    case Kind::AnyLabel: return same_label;
    case Kind::Window:
    case Kind::Webview:
    case Kind::WebviewWindow:
      return same_label && (listener.kind == Kind::AnyLabel || listener.kind == target_.kind);
  }
  return false;
}

}  // namespace velmar
