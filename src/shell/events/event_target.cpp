// Reading event names and targets.
#include "shell/events/event_target.hpp"

#include <array>

#include "base/label.hpp"

namespace velmar {
namespace {

using Kind = EventTarget::Kind;

// Both directions use this one table: read_event_target looks up the name and event_target_json
// looks up the kind. The text is what pages send and receive, so changing a spelling changes the
// protocol.
constexpr std::array<std::pair<Kind, std::string_view>, 6> kKinds{{
    {Kind::Any, "Any"},
    {Kind::AnyLabel, "AnyLabel"},
    {Kind::App, "App"},
    {Kind::Window, "Window"},
    {Kind::Webview, "Webview"},
    {Kind::WebviewWindow, "WebviewWindow"},
}};

std::string type_error(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

}  // namespace

// Event names and labels share one rule, so a change to is_valid_label also changes which event
// names pass.
bool is_valid_event_name(std::string_view name) { return is_valid_label(name); }

Result<std::string> read_event_name(const nlohmann::json& value) {
  if (!value.is_string()) return fail(type_error(value, "a string"));
  const auto& name = value.get_ref<const std::string&>();
  if (!is_valid_event_name(name)) return fail(std::string(kEventNameRule));
  return name;
}

bool has_label(Kind kind) { return kind != Kind::Any && kind != Kind::App; }

Result<EventTarget> read_event_target(const nlohmann::json& value) {
  if (!value.is_object()) return fail(type_error(value, "an event target object"));
  const auto kind = value.find("kind");
  if (kind == value.end()) return fail("missing field `kind`");
  if (!kind->is_string()) return fail(type_error(*kind, "a target kind string"));
  const auto& name = kind->get_ref<const std::string&>();
  EventTarget target;
  bool known = false;
  // The names in the table are distinct, so at most one row matches and running on without a break
  // changes nothing. The comparison is exact: "window" is not "Window".
  for (const auto& [k, text] : kKinds) {
    if (text == name) {
      target.kind = k;
      known = true;
    }
  }
  // This list is written out by hand, so a kind added to kKinds has to be added here too.
  if (!known) {
    return fail("unknown variant `" + name +
                "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
                "`WebviewWindow`");
  }
  // Any and App return before "label" is looked at: a label sent with them is ignored and stays
  // empty, so the result compares equal to EventTarget::any() for Any.
  if (!has_label(target.kind)) return target;
  const auto label = value.find("label");
  if (label == value.end()) return fail("missing field `label`");
  if (!label->is_string()) return fail(type_error(*label, "a label string"));
  target.label = label->get<std::string>();
  return target;
}

std::string event_target_json(const EventTarget& target) {
  // The ordered type writes fields as they were inserted, so a Window target labelled main becomes
  // {"kind":"Window","label":"main"}.
  nlohmann::ordered_json json;
  for (const auto& [k, text] : kKinds) {
    if (k == target.kind) json["kind"] = text;
  }
  if (has_label(target.kind)) json["label"] = target.label;
  // Labels from pages may hold invalid UTF-8; the replacement keeps writing total.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmar
