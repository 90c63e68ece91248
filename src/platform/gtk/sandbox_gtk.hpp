// SandboxCheck: whether WebKit's web-process sandbox can start on this system,
// found out before any web context turns it on. WebKit does not fall back:
// with the sandbox on and its helper failing, it ends the whole program.
#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <future>
#include <mutex>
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

  // The helper process, shared with the thread that runs it. Once stopped,
  // no helper starts, so a stop can never miss one about to start.
  struct Helper {
    std::mutex mutex;
    pid_t pid = 0;
    bool started = false;
    bool stopped = false;
    // Kills the running helper or keeps it from starting; false when it had
    // already finished.
    bool stop();
  };

 private:
  std::thread thread_;
  std::promise<platform::SandboxSupport> promise_;
  std::future<platform::SandboxSupport> future_;
  Helper helper_;
  std::optional<platform::SandboxSupport> answer_;
};

// Turns the sandbox on for `context` (before its first web process) with the
// paths the shell lets in.
void apply_sandbox(WebKitWebContext* context, const platform::ContentSandbox& sandbox);

}  // namespace velmar::gtk
