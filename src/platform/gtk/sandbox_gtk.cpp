// SandboxCheck: runs WebKit's own sandbox helper once, as WebKit will, before
// the first web context turns the sandbox on.
#include "platform/gtk/sandbox_gtk.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/trace.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace velmar::gtk {
namespace {

using platform::SandboxSupport;
using Problem = SandboxSupport::Problem;

// WebKit runs these fixed paths; no variable changes them, so neither does the check.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kBusProxy = "/usr/bin/xdg-dbus-proxy";
// WebKit's own switch for turning its sandbox off.
constexpr const char* kTurnOffVariable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";
// The helper answers in milliseconds; a helper that hangs is one that fails.
constexpr auto kBudget = std::chrono::seconds(5);

std::string first_line(std::string text) {
  if (auto end = text.find('\n'); end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Sets up what a web process gets (new user, mount, pid, network, IPC and UTS
// namespaces, a fresh /proc and /dev) and runs the helper itself again inside.
SandboxSupport run_helper(GStrv environment, SandboxCheck::Helper& helper) {
  for (const char* program : {kBubblewrap, kBusProxy}) {
    if (access(program, X_OK) != 0) return {Problem::Missing, program};
  }
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    return {Problem::Fails, std::string("cannot make a pipe: ") + std::strerror(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  const char* argv[] = {kBubblewrap,
                        "--unshare-all",
                        "--die-with-parent",
                        "--ro-bind",
                        "/",
                        "/",
                        "--proc",
                        "/proc",
                        "--dev",
                        "/dev",
                        "--",
                        kBubblewrap,
                        "--version",
                        nullptr};
  pid_t pid = 0;
  int spawned = ECANCELED;
  {
    std::lock_guard lock(helper.mutex);
    if (!helper.stopped) {
      spawned = posix_spawn(&pid, kBubblewrap, &actions, nullptr, const_cast<char* const*>(argv),
                            environment);
      helper.started = true;
      if (spawned == 0) helper.pid = pid;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    return {Problem::Fails,
            std::string("cannot run ") + kBubblewrap + ": " + std::strerror(spawned)};
  }
  std::string errors;
  char buffer[512];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (errors.size() < 4096) errors.append(buffer, static_cast<std::size_t>(got));
  }
  close(output[0]);
  // Waited for without reaping first, so that a late kill() from result()
  // can only reach this helper, never a process that reused its id.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(helper.mutex);
    helper.pid = 0;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {Problem::None, {}};
  std::string detail = first_line(errors);
  if (detail.empty()) {
    detail = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                 : "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return {Problem::Fails, kBubblewrap + std::string(": ") + detail};
}

}  // namespace

bool SandboxCheck::Helper::stop() {
  std::lock_guard lock(mutex);
  stopped = true;
  if (pid > 0) return kill(pid, SIGKILL) == 0;
  return !started;
}

SandboxCheck::~SandboxCheck() {
  // A launch that fails early (no display) must not wait for the helper: on a
  // loaded machine its namespaces can take seconds.
  if (!thread_.joinable()) return;
  helper_.stop();
  thread_.join();
}

void SandboxCheck::start() {
  if (thread_.joinable() || answer_) return;
  // Read here, on the main thread: GTK changes the environment while it
  // opens the display.
  if (const char* off = g_getenv(kTurnOffVariable); off) {
    answer_ = SandboxSupport{Problem::TurnedOff, kTurnOffVariable};
    return;
  }
  future_ = promise_.get_future();
  thread_ = std::thread([this, environment = g_get_environ()] {
    promise_.set_value(run_helper(environment, helper_));
    g_strfreev(environment);
    trace::mark("sandbox checked");
  });
}

platform::SandboxSupport SandboxCheck::result() {
  if (answer_) return *answer_;
  start();
  if (answer_) return *answer_;
  bool killed = false;
  if (future_.wait_for(kBudget) != std::future_status::ready) killed = helper_.stop();
  answer_ = future_.get();
  thread_.join();
  if (killed) {
    answer_ = SandboxSupport{Problem::Fails, std::string(kBubblewrap) + ": did not finish within " +
                                                 std::to_string(kBudget.count()) + " s"};
  }
  return *answer_;
}

void apply_sandbox(WebKitWebContext* context, const platform::ContentSandbox& sandbox) {
  if (!sandbox.enabled) return;
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  for (const platform::SandboxPath& entry : sandbox.paths) {
    webkit_web_context_add_path_to_sandbox(context, entry.path.c_str(), !entry.writable);
  }
}

}  // namespace velmar::gtk
