// What the window, webview and app commands work with: the platform, the
// application context and the open windows, all touched on the main thread.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "context/app_context.hpp"
#include "platform/platform.hpp"
#include "shell/commands/command_table.hpp"

namespace velmar {

struct HostServices {
  platform::App& app;
  const AppContext& context;
  // The labels of the open windows. Main thread only.
  std::function<std::set<std::string>()> window_labels;
};

// Runs `run` on the main thread with the window of the page that sent the
// invoke; `run` replies. A page whose window is gone gets an error.
using WindowCommand = std::function<void(Invoke&, platform::Window&)>;
CommandHandler window_command(platform::App& app, WindowCommand run);

// Runs `run` on the main thread; `run` replies.
CommandHandler main_thread_command(platform::App& app, CommandHandler run);

}  // namespace velmar
