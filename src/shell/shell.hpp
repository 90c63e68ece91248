// Shell: the runtime that owns the application context once start-up has
// built it, installs the menu, opens the configured windows and runs the loop.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"

namespace velmar {

// Why downloads still running when the loop ends fail.
inline constexpr const char* kQuitDownloadReason = "the application ended";

class Shell final : private platform::AppEvents {
 public:
  Shell(AppContext context, platform::App& app, std::string invoke_key);
  ~Shell() override;

  // Everything before the event loop: menu and command families.
  Result<void> start();
  // Runs the event loop. Returns the exit code, or the error that stopped
  // start-up once the loop was running (a window that could not be opened).
  Result<int> run();

 private:
  void on_ready() override;
  void on_quit_requested() override;
  void on_theme_changed(bool dark) override;
  bool on_reopen() override;
  void on_orphan_scheme_request(const std::string& scheme, platform::HttpRequest request,
                                platform::Responder respond) override;

  struct Parts;
  AppContext context_;
  platform::App& app_;
  std::unique_ptr<Parts> parts_;
  std::optional<std::string> setup_error_;
  bool ready_ = false;  // start-up has opened its windows
};

}  // namespace velmar
