// The shell's diagnostics: one small facility whose sink the platform installs
// (GLib's structured log on Linux). Without a sink, lines are discarded.
// Texts that must reach standard error verbatim do not go through here.
#pragma once

#include <string_view>

namespace velmar::log {

enum class Level { Debug, Info, Warning, Error };

// Receives every line. Called from any thread; must be thread-safe.
using Sink = void (*)(Level level, std::string_view message);

// Installed once at start-up, before other threads run.
void set_sink(Sink sink);

void write(Level level, std::string_view message);
inline void debug(std::string_view message) { write(Level::Debug, message); }
inline void info(std::string_view message) { write(Level::Info, message); }
inline void warning(std::string_view message) { write(Level::Warning, message); }
inline void error(std::string_view message) { write(Level::Error, message); }

}  // namespace velmar::log
