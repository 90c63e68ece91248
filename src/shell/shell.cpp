// The shell runtime's start-up, ready and shut-down steps.
#include "shell/shell.hpp"

#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/builtin_families.hpp"
#include "shell/menu/standard_menu.hpp"
#include "shell/task_runtime.hpp"
#include "shell/window/window_manager.hpp"

namespace velmar {

struct Shell::Parts {
  TaskRuntime tasks;
  PageBridge bridge;
  WindowManager windows;

  Parts(const AppContext& context, platform::App& app, std::string invoke_key)
      : bridge({.authority = context.authority,
                .content_address = content_address(context.config),
                .invoke_key = std::move(invoke_key),
                .os_name = app.os_name(),
                .freeze_prototype = context.config.app.security.freeze_prototype}),
        windows(app, context, bridge, tasks) {
    register_builtin_families(bridge);
  }
  // Work still running on the pool may use the bridge and the windows' context:
  // it finishes before any of them goes away.
  ~Parts() { tasks.join(); }

  static std::string content_address(const ShellConfig& config) {
    const auto& address = config.build.content_address;
    if (address && std::holds_alternative<WebAddress>(*address)) {
      return std::get<WebAddress>(*address).url;
    }
    return "";
  }
};

Shell::Shell(AppContext context, platform::App& app, std::string invoke_key)
    : context_(std::move(context)),
      app_(app),
      parts_(std::make_unique<Parts>(context_, app_, std::move(invoke_key))) {}

Shell::~Shell() = default;

Result<void> Shell::start() {
  // No custom menu is given, so the standard application menu is installed
  // before any window exists.
  const platform::Menu menu =
      build_standard_menu(context_.package, context_.config, context_.package.name);
  if (auto installed = app_.install_menu(menu); !installed) return installed;
  parts_->windows.on_last_window_closed([this] {
    // The exit request carries no code and nothing here prevents it.
    app_.exit(0);
  });
  return {};
}

Result<int> Shell::run() {
  const int code = app_.run(*this);
  if (setup_error_) return fail(*setup_error_);
  return code;
}

void Shell::on_ready() {
  for (const WindowSpec& spec : context_.config.app.windows) {
    if (!spec.create) continue;
    if (auto opened = parts_->windows.open(spec); !opened) {
      // Reported by the caller once the loop has stopped.
      setup_error_ = opened.error();
      app_.exit(101);
      return;
    }
  }
  context_.assets.setup();
}

void Shell::on_quit_requested() { app_.exit(0); }

void Shell::on_theme_changed(bool) {}

// A second launch: the user wants the running application in front.
void Shell::on_reopen() { parts_->windows.present_all(); }

}  // namespace velmar
