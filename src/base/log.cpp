/*
 * Forwards each line through an atomic function pointer, loaded once so null check and call agree.
 */
#include "base/log.hpp"

#include <atomic>

namespace velmar::log {
namespace {
std::atomic<Sink> g_sink{nullptr};
}

void set_sink(Sink sink) { g_sink.store(sink); }

void write(Level level, std::string_view message) {
  if (Sink sink = g_sink.load()) sink(level, message);
}

}  // namespace velmar::log
