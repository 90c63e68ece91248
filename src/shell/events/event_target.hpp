// Event names and event targets as pages send them: the readers are the ones
// the event commands use, kept as plain functions so they can be fuzzed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmar {

// The text an event command's `event` argument is rejected with.
inline constexpr std::string_view kEventNameRule =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Unicode letters and digits, `-`, `/`, `:` and `_`; the empty name passes.
bool is_valid_event_name(std::string_view name);

// A JSON string that passes the name rule.
Result<std::string> read_event_name(const nlohmann::json& value);

struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // AnyLabel, Window, Webview and WebviewWindow only

  static EventTarget any() { return {Kind::Any, {}}; }
  static EventTarget window(std::string label) { return {Kind::Window, std::move(label)}; }
  bool operator==(const EventTarget&) const = default;
};

bool has_label(EventTarget::Kind kind);

// {"kind": …} with "label" for the labelled kinds; anything else is refused
// with a description of what is wrong.
Result<EventTarget> read_event_target(const nlohmann::json& value);
// `kind` first, then `label` where the kind has one.
std::string event_target_json(const EventTarget& target);

}  // namespace velmar
