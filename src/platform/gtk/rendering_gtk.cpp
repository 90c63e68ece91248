// What the machine offers for painting web views (rendering_gtk.hpp).
#include "platform/gtk/rendering_gtk.hpp"

#include <filesystem>
#include <string_view>

#include "platform/platform.hpp"

namespace velmar::gtk {
namespace {

// The CPU path's switch. A variable rather than the web view's acceleration
// policy: the web process reads it before it sets up its graphics, the policy
// only afterwards, and the first paint comes about 100 ms sooner.
constexpr const char* kCpuPaintingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";
bool g_set_cpu_painting = false;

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

void choose_cpu_painting() {
  g_setenv(kCpuPaintingVariable, "1", TRUE);
  g_set_cpu_painting = true;
}

GObjectPtr<GdkAppLaunchContext> program_launch_context() {
  GObjectPtr<GdkAppLaunchContext> launch(
      gdk_display_get_app_launch_context(gdk_display_get_default()));
  if (g_set_cpu_painting) {
    g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch.get()), kCpuPaintingVariable);
  }
  return launch;
}

}  // namespace velmar::gtk

namespace velmar::platform {

RenderingFacts rendering_facts() {
  return {.gpu_render_node = gtk::has_gpu_render_node(),
          .user_chose = gtk::user_set_rendering_variable()};
}

}  // namespace velmar::platform
