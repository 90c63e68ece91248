// The event commands.
#include "shell/commands/event_family.hpp"

#include "shell/commands/command_args.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {
namespace {

using nlohmann::json;

// A missing or null payload is delivered as null.
json payload_argument(const Invoke& invoke) {
  const json* payload = find_argument(invoke, "payload");
  return payload ? *payload : json();
}

// Success carries no value, so the page receives JSON null; a failure is passed on whole.
void reply(Invoke& invoke, const Result<void>& done) {
  invoke.respond(done ? InvokeReply{JsonText{"null"}} : error_reply(done.failure()));
}

// Checks event, target and handler in that order and replies with the first failure, so the hub
// sees only complete requests. On success the reply is the id, which the page hands back as
// `eventId` to unlisten.
void listen(EventHub& hub, Invoke& invoke) {
  auto event = read_argument(invoke, "event", read_event_name);
  if (!event) return invoke.respond(error_reply(event.failure()));
  auto target = read_argument(invoke, "target", read_event_target);
  if (!target) return invoke.respond(error_reply(target.failure()));
  auto handler = read_argument(invoke, "handler", read_u32);
  if (!handler) return invoke.respond(error_reply(handler.failure()));
  // The callback copies the responder and does not refer to the invoke, so it can still reply if
  // the hub calls it after this function has returned.
  hub.listen(invoke.view, *event, *target, *handler,
             [respond = invoke.respond](Result<std::uint32_t> id) {
               respond(id ? InvokeReply{JsonText{std::to_string(*id)}}
                          : error_reply(id.failure()));
             });
}

void unlisten(EventHub& hub, Invoke& invoke) {
  auto event = read_argument(invoke, "event", read_event_name);
  if (!event) return invoke.respond(error_reply(event.failure()));
  auto id = read_argument(invoke, "eventId", read_u32);
  if (!id) return invoke.respond(error_reply(id.failure()));
  // Nothing from this call feeds into the reply, which is null once both arguments have been read.
  hub.unlisten(*event, *id);
  reply(invoke, {});
}

void emit(EventHub& hub, Invoke& invoke) {
  auto event = read_argument(invoke, "event", read_event_name);
  if (!event) return invoke.respond(error_reply(event.failure()));
  reply(invoke, hub.emit(*event, payload_argument(invoke), EventSelection::all()));
}

// The target is read before the event, so a request with both wrong reports the target.
void emit_to(EventHub& hub, Invoke& invoke) {
  auto target = read_argument(invoke, "target", read_event_target);
  if (!target) return invoke.respond(error_reply(target.failure()));
  auto event = read_argument(invoke, "event", read_event_name);
  if (!event) return invoke.respond(error_reply(event.failure()));
  // The kind is tested before the target is moved from. `Any` gets the same selection that emit
  // uses.
  const auto selection = target->kind == EventTarget::Kind::Any
                             ? EventSelection::all()
                             : EventSelection::to(std::move(*target));
  reply(invoke, hub.emit(*event, payload_argument(invoke), selection));
}

}  // namespace

CommandTable event_commands(EventHub& hub, TaskRuntime& tasks, const PermissionCatalog& catalog) {
  CommandTable table{
      "event", catalogue_commands(catalog, "event"), {}, std::string(scripts::event_text())};
  for (const auto& entry : {std::pair{"listen", &listen}, std::pair{"unlisten", &unlisten},
                            std::pair{"emit", &emit}, std::pair{"emit_to", &emit_to}}) {
    // Not a structured binding: clang 14, which builds the fuzz targets, cannot capture one.
    const auto run = entry.second;
    // Argument checks and the hub call run inside the task, so even a malformed request is
    // answered from there. `run` is captured by value because `entry` ends with the loop.
    table.handlers[entry.first] = [&hub, &tasks, run](Invoke& invoke) {
      // The invoke moves into the task, which replies through it.
      tasks.spawn(
          [&hub, run, invoke = std::make_shared<Invoke>(std::move(invoke))] { run(hub, *invoke); });
    };
  }
  // Pages hold their listeners through the registry until the loop ends.
  table.on_run_event = [&hub](RunEvent event) {
    // Ready has no effect: the configured windows are open by then, and their pages may already
    // hold listeners.
    if (event == RunEvent::Exit) hub.clear();
  };
  return table;
}

}  // namespace velmar
