// Application commands.
#include "shell/commands/app_commands.hpp"

#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/command_args.hpp"

namespace velmar {
namespace {

// A command that answers a value fixed for the run.
CommandHandler constant(nlohmann::json value) {
  return [value = std::move(value)](Invoke& invoke) { invoke.respond(json_reply(value)); };
}

}  // namespace

CommandTable app_commands(const PermissionCatalog& catalog, const HostServices& host,
                          std::shared_ptr<ResourceTable> resources) {
  CommandTable table{"app", catalogue_commands(catalog, "app"), {}, std::nullopt};
  auto& handlers = table.handlers;
  const AppContext& context = host.context;
  const std::string version = context.package.version.to_string();
  handlers["name"] = constant(context.package.name);
  handlers["version"] = constant(version);
  // The shell and the application are one program with one version.
  handlers["deskhost_version"] = constant(version);
  handlers["identifier"] = constant(context.config.identity.identifier);
  // The program cannot tell how it was installed.
  handlers["bundle_type"] = constant(nullptr);
  handlers["supports_multiple_windows"] = constant(true);

  // The page receives its own copy, which it closes through `resources|close`.
  std::shared_ptr<const ImageResource> icon;
  if (context.icon) icon = std::make_shared<const ImageResource>(*context.icon);
  handlers["default_window_icon"] = [icon, resources](Invoke& invoke) {
    if (!icon) return invoke.respond(json_reply(nullptr));
    const auto view = invoke.view.lock();
    if (!view)
      return invoke.respond(error_reply(ErrorKind::NotFound, "the calling web view is gone"));
    invoke.respond(json_reply(resources->add(view->webview_label(), icon)));
  };

  // An application cannot be hidden on Linux: its windows are minimized, as
  // the menu's Hide does.
  auto each_window = [&host](void (*act)(platform::Window&)) {
    return main_thread_command(host.app, [host, act](Invoke& invoke) {
      for (const std::string& label : host.window_labels()) {
        if (platform::Window* window = host.app.find_window(label)) act(*window);
      }
      invoke.respond(json_reply(nullptr));
    });
  };
  handlers["app_hide"] = each_window([](platform::Window& window) {
    window.control().perform(platform::WindowControl::Action::Minimize);
  });
  handlers["app_show"] = each_window([](platform::Window& window) { window.present(); });
  return table;
}

}  // namespace velmar
