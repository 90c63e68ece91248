/*
 * Writes timing lines to standard error, each with the monotonic time in microseconds and the
 * milliseconds since the first mark, provided init() found tracing switched on in the environment.
 */
#include "base/trace.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace velmar::trace {
namespace {

std::atomic<bool> on{false};
std::atomic<long long> first_us{-1};

long long now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

void init() {
  const char* setting = std::getenv("VELMAR_TRACE");
  on.store(setting && *setting && std::strcmp(setting, "0") != 0, std::memory_order_relaxed);
}

bool enabled() { return on.load(std::memory_order_relaxed); }

void mark(std::string_view phase) {
  if (!enabled()) return;
  const long long now = now_us();
  long long first = -1;
  // Only the first mark replaces -1 with its own time. A failed exchange loads the stored time
  // into `first`, so later marks measure from it.
  first_us.compare_exchange_strong(first, now);
  if (first < 0) first = now;
  // One write per line, so lines from several threads do not interleave.
  char line[256];
  const int n = std::snprintf(line, sizeof line, "velmar trace: %lld +%.3f %.*s\n", now,
                              static_cast<double>(now - first) / 1000.0,
                              static_cast<int>(phase.size()), phase.data());
  // snprintf returns the length it wanted, which can exceed the buffer, so the count is capped at
  // the 255 characters stored.
  if (n > 0) std::fwrite(line, 1, static_cast<std::size_t>(n < 256 ? n : 255), stderr);
}

}  // namespace velmar::trace
