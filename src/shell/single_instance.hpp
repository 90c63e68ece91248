// One running velmar per desktop session: whether this launch runs, or ends
// because a running velmar has brought its window forward.
#pragma once

#include <chrono>
#include <string>

#include "platform/platform.hpp"

namespace velmar {

// Longest that each step of the claim may hold start-up up: reaching the bus
// and requesting the name, then the other owner's answer.
inline constexpr std::chrono::milliseconds kInstanceClaimBudget{2000};

enum class Launch { Run, End };

// Claims `bus_name` unless `automation` (a WebDriver session needs a process
// of its own). Ends only when a running velmar confirmed that it presented
// its window; any other owner of the name is logged and this launch runs on
// its own.
Launch claim_single_instance(platform::App& app, const std::string& bus_name, bool automation);

}  // namespace velmar
