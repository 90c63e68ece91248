// Event names and targets as the event commands read them from a page's
// arguments, and the target written back into the listen script.
//
// Input: one JSON value, read both as a name and as a target.
#include "shell/events/event_target.hpp"

#include <string>

#include "fuzz_input.hpp"
#include "shell/events/selection.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(fuzz::as_text(data, size));
  } catch (const nlohmann::json::exception&) {
    return 0;  // the bridge's JSON reader refuses it before any command
  }
  if (auto name = read_event_name(value)) {
    fuzz::require(is_valid_event_name(*name), "an accepted name passes the rule");
  }
  if (auto target = read_event_target(value)) {
    // What the listen script holds reads back as the same target.
    auto again = read_event_target(nlohmann::json::parse(event_target_json(*target)));
    fuzz::require(again && *again == *target, "a target survives writing and reading");
    fuzz::require(EventSelection::all().selects(*target), "emit to all selects every target");
    fuzz::require(EventSelection::to(*target).selects(*target),
                  "a target receives what is emitted to it");
  }
  return 0;
}
