// SandboxCheck: whether WebKit's web-process sandbox can start on this system,
// found out before any web context turns it on. WebKit does not fall back:
// with the sandbox on and its helper failing, it ends the whole program.
#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.hpp"

namespace velmar::gtk {

class SandboxCheck {
 public:
  SandboxCheck() = default;
  ~SandboxCheck();
  SandboxCheck(const SandboxCheck&) = delete;
  SandboxCheck& operator=(const SandboxCheck&) = delete;

  // Starts the check on a thread of its own. Main thread, before other
  // threads may change the environment.
  void start();
  // The check's answer; waits for it the first time (at most a few seconds).
  platform::SandboxSupport result();

 private:
  std::thread thread_;
  std::promise<platform::SandboxSupport> promise_;
  std::future<platform::SandboxSupport> future_;
  std::atomic<pid_t> helper_{0};
  std::optional<platform::SandboxSupport> answer_;
};

// Turns the sandbox on for `context` (before its first web process) with the
// paths the shell lets in.
void apply_sandbox(WebKitWebContext* context, const platform::ContentSandbox& sandbox);

}  // namespace velmar::gtk
