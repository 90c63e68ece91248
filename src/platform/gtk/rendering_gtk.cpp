// What the machine offers for painting web views (rendering_gtk.hpp).
#include "platform/gtk/rendering_gtk.hpp"

#include <filesystem>
#include <string_view>

namespace velmar::gtk {
namespace {

// WebKit's own switches for its rendering path.
constexpr const char* kRenderingVariables[] = {
    "WEBKIT_DISABLE_COMPOSITING_MODE",  "WEBKIT_FORCE_COMPOSITING_MODE",
    "WEBKIT_DISABLE_DMABUF_RENDERER",   "WEBKIT_FORCE_DMABUF_RENDERER",
    "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "WEBKIT_SKIA_ENABLE_CPU_RENDERING",
};

bool user_set_rendering_variable() {
  for (const char* name : kRenderingVariables) {
    if (g_getenv(name)) return true;
  }
  return false;
}

bool has_gpu_render_node() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (std::string_view(entry.path().filename().c_str()).starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

platform::RenderingFacts find_rendering_facts() {
  return {.gpu_render_node = has_gpu_render_node(), .user_chose = user_set_rendering_variable()};
}

void apply_rendering_path(WebKitSettings* settings, bool software) {
  if (software) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace velmar::gtk
