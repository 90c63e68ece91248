// Window commands: argument reading and the decisions; the platform's
// WindowControl does what is decided.
#include "shell/commands/window_commands.hpp"

#include "shell/commands/command_args.hpp"

namespace velmar {
namespace {

using nlohmann::json;
using platform::WindowControl;
using platform::WindowStatus;
using Action = WindowControl::Action;

json size_json(const platform::PixelRect& rect) {
  return {{"width", rect.width}, {"height", rect.height}};
}
json position_json(const platform::PixelRect& rect) { return {{"x", rect.x}, {"y", rect.y}}; }

// The state is read at each call and not kept here, so the toggle is right even when the window
// was maximized by other means.
void toggle_maximize(WindowControl& control) {
  control.perform(control.status().maximized ? Action::Unmaximize : Action::Maximize);
}

}  // namespace

// Fills the table through helper lambdas that stack: flag builds on query, action on request, and
// query and request on add, which wraps the body with window_command. The helpers capture by
// reference and live only as long as this call, so what a stored handler needs later must be
// captured by value or outlive it.
CommandTable window_commands(const PermissionCatalog& catalog, const HostServices& host,
                             std::string drag_region_script) {
  CommandTable table{
      "window", catalogue_commands(catalog, "window"), {}, std::move(drag_region_script)};
  auto add = [&](const char* name, WindowCommand run) {
    table.handlers[name] = window_command(host.app, std::move(run));
  };
  // Commands without arguments that answer a value.
  auto query = [&](const char* name, std::function<json(WindowControl&)> answer) {
    // `answer` is copied into the handler, because the helper's parameter ends with this call and
    // the handler does not.
    add(name, [answer](Invoke& invoke, platform::Window& window) {
      invoke.respond(json_reply(answer(window.control())));
    });
  };
  // A pointer to member lets one lambda serve any bool of WindowStatus: "is_focused" reads
  // status().focused when the command runs, not when it is registered.
  auto flag = [&](const char* name, bool WindowStatus::*member) {
    query(name, [member](WindowControl& control) { return control.status().*member; });
  };
  // Commands without arguments that ask the window manager for something.
  auto request = [&](const char* name, std::function<void(WindowControl&)> act) {
    add(name, [act](Invoke& invoke, platform::Window& window) {
      // `act` returns nothing, so the page gets null whatever came of the request.
      act(window.control());
      invoke.respond(json_reply(nullptr));
    });
  };
  auto action = [&](const char* name, Action act) {
    request(name, [act](WindowControl& control) { control.perform(act); });
  };

  query("title", [](WindowControl& control) { return control.title(); });
  query("inner_size", [](WindowControl& control) { return size_json(control.geometry().inner); });
  query("outer_size", [](WindowControl& control) { return size_json(control.geometry().outer); });
  query("inner_position",
        [](WindowControl& control) { return position_json(control.geometry().inner); });
  query("outer_position",
        [](WindowControl& control) { return position_json(control.geometry().outer); });
  query("scale_factor", [](WindowControl& control) { return control.geometry().scale; });
  flag("is_maximized", &WindowStatus::maximized);
  flag("is_minimized", &WindowStatus::minimized);
  flag("is_fullscreen", &WindowStatus::fullscreen);
  flag("is_focused", &WindowStatus::focused);
  flag("is_visible", &WindowStatus::visible);
  flag("is_resizable", &WindowStatus::resizable);
  flag("is_maximizable", &WindowStatus::maximizable);
  flag("is_decorated", &WindowStatus::decorated);
  // The handler below holds on to the App itself and not to `host`, a parameter that may be gone
  // when the command runs.
  platform::App& app = host.app;
  // The theme is asked of the app, so the window that asks makes no difference to the answer.
  query("theme", [&app](WindowControl&) { return app.dark_appearance() ? "dark" : "light"; });

  action("minimize", Action::Minimize);
  action("unminimize", Action::Unminimize);
  action("maximize", Action::Maximize);
  action("unmaximize", Action::Unmaximize);
  action("center", Action::Center);
  action("set_focus", Action::Focus);
  action("show", Action::Show);
  action("hide", Action::Hide);
  action("start_dragging", Action::StartDragging);
  request("toggle_maximize", toggle_maximize);
  // The drag region's double click: only where the user could maximize by hand.
  request("internal_toggle_maximize", [](WindowControl& control) {
    const WindowStatus status = control.status();
    // Otherwise the window is left alone and the page still gets null, so the reply does not tell
    // whether anything was toggled.
    if (status.resizable && status.maximizable) toggle_maximize(control);
  });

  add("set_title", [](Invoke& invoke, platform::Window& window) {
    auto title = read_argument(invoke, "title", read_string);
    // Returning here keeps the window unchanged and the invoke to a single reply; the other
    // setters follow the same pattern.
    if (!title) return invoke.respond(error_reply(title.failure()));
    window.control().set_title(*title);
    invoke.respond(json_reply(nullptr));
  });
  add("set_fullscreen", [](Invoke& invoke, platform::Window& window) {
    auto fullscreen = read_argument(invoke, "fullscreen", read_bool);
    if (!fullscreen) return invoke.respond(error_reply(fullscreen.failure()));
    // The page names the state it wants, so sending the same value twice asks for the same state
    // again, unlike a toggle.
    window.control().perform(*fullscreen ? Action::EnterFullScreen : Action::LeaveFullScreen);
    invoke.respond(json_reply(nullptr));
  });
  add("set_size", [](Invoke& invoke, platform::Window& window) {
    auto size = read_argument(invoke, "size", read_size);
    if (!size) return invoke.respond(error_reply(size.failure()));
    window.control().set_inner_size({size->width, size->height});
    invoke.respond(json_reply(nullptr));
  });
  // A null or absent size removes the limit.
  using SizeLimit = void (WindowControl::*)(std::optional<platform::PixelSize>);
  // The SizeLimit casts give both pairs one type, which the braced list needs, so a single body
  // can serve both commands.
  for (const auto& entry : {std::pair{"set_min_size", SizeLimit(&WindowControl::set_min_size)},
                            std::pair{"set_max_size", SizeLimit(&WindowControl::set_max_size)}}) {
    // Not a structured binding: clang 14, which builds the fuzz targets, cannot capture one.
    const SizeLimit set_limit = entry.second;
    add(entry.first, [set_limit](Invoke& invoke, platform::Window& window) {
      auto size = read_optional_argument(invoke, "size", read_size);
      // Two layers of optional: the outer one is empty when reading failed, the inner one when no
      // size was given.
      if (!size) return invoke.respond(error_reply(size.failure()));
      std::optional<platform::PixelSize> limit;
      // A size of 800 by 600 becomes a limit of 800 by 600; without one, `limit` stays empty and
      // is passed on as such.
      if (*size) limit = platform::PixelSize{(*size)->width, (*size)->height};
      (window.control().*set_limit)(limit);
      invoke.respond(json_reply(nullptr));
    });
  }
  add("set_position", [](Invoke& invoke, platform::Window& window) {
    auto position = read_argument(invoke, "position", read_position);
    if (!position) return invoke.respond(error_reply(position.failure()));
    // This moves the outer rectangle, while set_size sets the inner one: a page that restores its
    // window should save outer_position and inner_size.
    window.control().set_outer_position(position->x, position->y);
    invoke.respond(json_reply(nullptr));
  });
  // The page may be gone once its window closes: it hears first.
  add("close", [](Invoke& invoke, platform::Window& window) {
    invoke.respond(json_reply(nullptr));
    window.request_close();
  });
  add("destroy", [](Invoke& invoke, platform::Window& window) {
    // Replies first, as close does, since the page may not be there to hear it after destroy().
    invoke.respond(json_reply(nullptr));
    window.destroy();
  });
  // This handler needs no window, so it bypasses `add`. It keeps its own copy of the label
  // function and calls it at each invoke, so the list is as of that moment.
  table.handlers["get_all_windows"] = main_thread_command(
      host.app,
      [labels = host.window_labels](Invoke& invoke) { invoke.respond(json_reply(labels())); });
  return table;
}

}  // namespace velmar
