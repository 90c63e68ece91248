// The web view's rendering path for this machine.
#include "platform/gtk/rendering_gtk.hpp"

#include <filesystem>
#include <string_view>

#include "base/log.hpp"

namespace velmar::gtk {
namespace {

// WebKit's own switches for its rendering path: any of them set means the
// user has chosen.
constexpr const char* kRenderingVariables[] = {
    "WEBKIT_DISABLE_COMPOSITING_MODE",  "WEBKIT_FORCE_COMPOSITING_MODE",
    "WEBKIT_DISABLE_DMABUF_RENDERER",   "WEBKIT_FORCE_DMABUF_RENDERER",
    "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "WEBKIT_SKIA_ENABLE_CPU_RENDERING",
};

bool user_chose_rendering() {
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

void choose_rendering_path(WebKitSettings* settings, bool automation) {
  // Checked once: the answer cannot change while the program runs.
  static const bool software = !user_chose_rendering() && !has_gpu_render_node();
  if (!software || automation) return;
  log::debug("no GPU render node: web views paint on WebKit's software path");
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace velmar::gtk
