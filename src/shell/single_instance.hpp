// One running velmar per desktop session: whether this launch runs, or ends
// because a running velmar has brought its window forward.
#pragma once

#include <chrono>
#include <string>

#include "platform/platform.hpp"

namespace velmar {

// Longest that reaching the session bus and requesting the name may hold
// start-up up.
inline constexpr std::chrono::milliseconds kInstanceClaimBudget{2000};
// Longest a later launch waits for the running velmar to present its window.
// A velmar held up by a loaded machine must still be reached (a second window
// is the fault a user sees); a hung one costs a launch this long.
inline constexpr std::chrono::milliseconds kOwnerAnswerBudget{5000};

enum class Launch { Run, End };

// Claims `bus_name` unless `automation` (a WebDriver session needs a process
// of its own). Ends only when a running velmar confirmed that it presented
// its window; any other owner of the name is logged and this launch runs on
// its own.
Launch claim_single_instance(platform::App& app, const std::string& bus_name, bool automation);

}  // namespace velmar
