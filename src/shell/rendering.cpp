/*
 * Reduces three facts to one answer; any one being true gives false.
 */
#include "shell/rendering.hpp"

namespace velmar {

bool software_rendering(const platform::RenderingFacts& facts, bool automation) {
  return !facts.gpu_render_node && !facts.user_chose && !automation;
}

}  // namespace velmar
