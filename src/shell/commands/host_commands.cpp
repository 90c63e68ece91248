// Handing commands to the main thread.
#include "shell/commands/host_commands.hpp"

#include <memory>

#include "shell/bridge/page_bridge.hpp"

namespace velmar {

CommandHandler main_thread_command(platform::App& app, CommandHandler run) {
  return [&app, run = std::move(run)](Invoke& invoke) {
    // The invoke moves into the task, which replies through it.
    app.post([run, invoke = std::make_shared<Invoke>(std::move(invoke))] { run(*invoke); });
  };
}

CommandHandler window_command(platform::App& app, WindowCommand run) {
  return main_thread_command(app, [&app, run = std::move(run)](Invoke& invoke) {
    const auto view = invoke.view.lock();
    platform::Window* window = view ? app.find_window(view->window_label()) : nullptr;
    if (!window)
      return invoke.respond(error_reply(ErrorKind::NotFound, "the calling window is gone"));
    run(invoke, *window);
  });
}

}  // namespace velmar
