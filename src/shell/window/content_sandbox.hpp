// How the processes that run page content are confined. Every page and frame
// is treated as hostile, so its engine processes get as little of the user's
// account as the web view lets them work with.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace velmar {

// The sandbox every browsing context's page content runs in: on wherever the
// system can run it, off (with sandbox_warning) where it cannot.
platform::ContentSandbox content_sandbox(const platform::SandboxSupport& support);

// The warning logged at each start without the sandbox, naming why and how to
// fix it; empty when the sandbox runs.
std::string sandbox_warning(const platform::SandboxSupport& support);

// Asks the platform once, logs the warning if any, and returns the decision.
platform::ContentSandbox decide_content_sandbox(platform::App& app);

}  // namespace velmar
