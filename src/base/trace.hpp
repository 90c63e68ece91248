// Start-up phase trace. With VELMAR_TRACE set (to anything but empty or "0"),
// each mark writes one line to standard error:
//   velmar trace: <CLOCK_MONOTONIC, µs> +<ms since the first mark> <phase>
// Without it a mark costs one relaxed load. The monotonic clock lets a
// benchmark put the phases on the same axis as its own time stamps.
#pragma once

#include <string_view>

namespace velmar::trace {

// Reads VELMAR_TRACE; called once, first thing in main, before other threads.
void init();
bool enabled();
// Callable from any thread.
void mark(std::string_view phase);

}  // namespace velmar::trace
