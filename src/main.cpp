// velmar: entry point and start-up sequence. The program takes no arguments
// and reads no configuration; every start-up failure ends it with status 101.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "base/i18n.hpp"
#include "base/log.hpp"
#include "base/trace.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"
#include "shell/bridge/invoke_key.hpp"
#include "shell/home_folder.hpp"
#include "shell/rendering.hpp"
#include "shell/shell.hpp"
#include "shell/single_instance.hpp"
#include "shell/window/window_rules.hpp"

namespace {

constexpr int kStartupFailure = 101;
constexpr const char* kMainThread = "main";
constexpr const char* kConstructionThread = "generated deskhost context creation";
// Given explicitly so that no environment setting can change it.
constexpr std::size_t kConstructionStack = 8 * 1024 * 1024;

[[noreturn]] void fatal(const char* thread, const std::string& message) {
  std::fprintf(stderr, "velmar: fatal error in thread '%s': %s\n", thread, message.c_str());
  std::fflush(stderr);
  std::_Exit(kStartupFailure);
}

struct Construction {
  std::optional<velmar::AppContext> context;
};

void* construct_context(void* data) {
  // Linux thread names hold 15 characters; reports use the full name.
  pthread_setname_np(pthread_self(), std::string(kConstructionThread).substr(0, 15).c_str());
  auto* construction = static_cast<Construction*>(data);
  try {
    construction->context = velmar::build_app_context();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmar: fatal error in thread '%s': %s\n", kConstructionThread,
                 error.what());
  } catch (...) {
    std::fprintf(stderr, "velmar: fatal error in thread '%s': unknown error\n",
                 kConstructionThread);
  }
  return nullptr;
}

// Builds the context on its own thread with an 8 MiB stack; the main thread waits.
velmar::AppContext build_context_on_construction_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConstructionStack);
  Construction construction;
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, construct_context, &construction);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    fatal(kMainThread,
          std::string("unable to create thread with 8MiB stack: ") + std::strerror(started));
  }
  pthread_join(thread, nullptr);
  if (!construction.context) {
    std::fprintf(stderr, "velmar: the generated application context failed during creation\n");
    std::fflush(stderr);
    std::_Exit(kStartupFailure);
  }
  return std::move(*construction.context);
}

}  // namespace

int main() {
  velmar::trace::init();
  velmar::trace::mark("main");
  // First of all: GLib keeps the first HOME it reads, and no other thread runs yet.
  const std::string home_warning = velmar::settle_home();
  // The toolkit sets the locale from the environment; the shell's words then
  // come from these catalogues.
  velmar::bind_translations_of_this_program();

  // Then the shell's builder draws the per-run invoke key.
  auto invoke_key = velmar::draw_invoke_key();
  if (!invoke_key) fatal(kMainThread, invoke_key.error());

  velmar::AppContext context = build_context_on_construction_thread();
  velmar::trace::mark("context built");

  const std::string launch_failure = "velmar 창을 띄우지 못했습니다: ";
  const bool automation = velmar::automation_requested();
  const bool cpu_painting =
      velmar::software_rendering(velmar::platform::rendering_facts(), automation);
  // A WebDriver session claims nothing: it needs a process of its own.
  auto app = velmar::platform::create_app(
      {context.package.name, context.package.version.to_string(),
       context.config.identity.identifier},
      {.early_claim = automation ? std::nullopt : std::optional(velmar::kInstanceClaimBudget),
       .software_rendering = cpu_painting});
  if (!app) fatal(kMainThread, launch_failure + app.error());
  if (!home_warning.empty()) velmar::log::warning(home_warning);  // now that logging is set up
  if (cpu_painting) velmar::log::debug("no GPU render node: web views paint with the CPU");

  // One instance per session: a second launch brings the first one forward and ends.
  if (velmar::claim_single_instance(**app, context.config.identity.identifier, automation) ==
      velmar::Launch::End) {
    return 0;
  }
  velmar::trace::mark("instance claimed");

  velmar::Shell shell(std::move(context), **app, std::move(*invoke_key));
  if (auto started = shell.start(); !started) fatal(kMainThread, launch_failure + started.error());
  velmar::trace::mark("shell started");

  auto code = shell.run();
  if (!code) fatal(kMainThread, "Failed to setup app: " + code.error());
  return *code;
}
