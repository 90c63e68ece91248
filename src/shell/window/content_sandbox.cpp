// The content sandbox: on for every browsing context, and what it lets in.
#include "shell/window/content_sandbox.hpp"

#include "base/log.hpp"

namespace velmar {

platform::ContentSandbox content_sandbox(const platform::SandboxSupport& support) {
  platform::ContentSandbox sandbox;
  // Turning it on where the system cannot run it would end the whole program
  // at its first page (the web view does not fall back): a start without it,
  // said out loud at every start, is the lesser harm.
  sandbox.enabled = support.problem == platform::SandboxSupport::Problem::None;
  // Nothing of the user's own is let in. The web view already gives its
  // content processes what rendering needs (system libraries, fonts, the
  // display, sound, the accessibility bus through its proxy); the network
  // process, outside the sandbox, reads uploads and writes downloads, and
  // the shell's own process reads dropped files.
  return sandbox;
}

std::string sandbox_warning(const platform::SandboxSupport& support) {
  using Problem = platform::SandboxSupport::Problem;
  const std::string lead = "web pages run without a sandbox: ";
  switch (support.problem) {
    case Problem::None: return {};
    case Problem::Missing:
      return lead + support.detail +
             " is not installed. Install the bubblewrap and xdg-dbus-proxy packages.";
    case Problem::Fails:
      return lead + "bubblewrap fails here (" + support.detail +
             "). Allow unprivileged user namespaces (the sysctls user.max_user_namespaces "
             "above 0 and kernel.unprivileged_userns_clone=1; where AppArmor restricts "
             "them, kernel.apparmor_restrict_unprivileged_userns=0 or a profile for "
             "bwrap), or run the container with namespaces allowed.";
    case Problem::TurnedOff: return lead + support.detail + " is set in the environment. Unset it.";
  }
  return {};
}

platform::ContentSandbox decide_content_sandbox(platform::App& app) {
  const platform::SandboxSupport support = app.sandbox_support();
  if (const std::string warning = sandbox_warning(support); !warning.empty()) {
    log::warning(warning);
  }
  return content_sandbox(support);
}

}  // namespace velmar
