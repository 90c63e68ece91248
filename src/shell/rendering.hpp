// How the web views of this process paint on this machine.
#pragma once

#include "platform/platform.hpp"

namespace velmar {

// Whether every web view paints with the CPU (AppStart::software_rendering).
//
// Without a GPU render node the web view's accelerated default composites
// through software GL: every change, however small, redraws the whole view,
// so a key or a click shows about four times later, a busy page runs at half
// the frame rate, the first paint comes later and all processes take more
// memory than on the CPU path, which paints only what changed
// (docs/performance.md has the measurements). So machines without a render
// node get the CPU path. A machine with a render node keeps the accelerated
// default, which is what the GPU is for; a user who set one of the web
// engine's own rendering switches keeps exactly what the engine makes of it;
// and a process under automation keeps the default, since the engine's
// snapshots (WebDriver screenshots) never complete on the CPU path.
bool software_rendering(const platform::RenderingFacts& facts, bool automation);

}  // namespace velmar
