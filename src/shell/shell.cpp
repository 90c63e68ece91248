// The shell runtime's start-up, ready and shut-down steps.
#include "shell/shell.hpp"

#include "base/log.hpp"
#include "base/trace.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/builtin_families.hpp"
#include "shell/downloads/download_notices.hpp"
#include "shell/events/event_hub.hpp"
#include "shell/menu/standard_menu.hpp"
#include "shell/task_runtime.hpp"
#include "shell/window/window_manager.hpp"

namespace velmar {

struct Shell::Parts {
  TaskRuntime tasks;
  EventHub events;
  PageBridge bridge;
  WindowManager windows;
  std::shared_ptr<DownloadNotices> downloads;

  Parts(const AppContext& context, platform::App& app, std::string invoke_key)
      : bridge({.authority = context.authority,
                .content_address = content_address(context.config),
                .invoke_key = std::move(invoke_key),
                .os_name = app.os_name(),
                .freeze_prototype = context.config.app.security.freeze_prototype}),
        windows(app, context, bridge, tasks),
        downloads(DownloadNotices::create(
            {.desktop = &app.desktop(),
             .later = [&app](
                          std::chrono::milliseconds delay,
                          std::function<void()> task) { app.post_delayed(delay, std::move(task)); },
             .present = [this] { windows.present_all(); },
             .home = app.user_folder(platform::UserFolder::Home)})) {
    windows.hooks().download = [this](platform::DownloadDestination& destination) {
      downloads->follow(destination);
    };
  }
  // Work still running on the pool may use the bridge and the windows' context:
  // it finishes before any of them goes away.
  ~Parts() { tasks.join(); }

  static std::string content_address(const ShellConfig& config) {
    const auto& address = config.build.content_address;
    if (address && std::holds_alternative<WebAddress>(*address)) {
      return std::get<WebAddress>(*address).url;
    }
    return "";
  }

  void emit(const std::string& event, const nlohmann::json& payload,
            const EventSelection& selection) {
    if (auto sent = events.emit(event, payload, selection); !sent) log::warning(sent.error());
  }

  // The shell's own events, raised by what the windows report.
  void connect_window_events() {
    auto& hooks = windows.hooks();
    hooks.opened = [this](const std::shared_ptr<WebViewHandle>& view) {
      events.add_webview(view);
      emit(events::kWindowCreated, {{"label", view->window_label()}}, EventSelection::all());
      emit(events::kWebviewCreated, {{"label", view->webview_label()}}, EventSelection::all());
    };
    hooks.window_event = [this](const std::string& label, const char* event,
                                nlohmann::json payload) {
      emit(event, payload, EventSelection::window_event(label));
    };
    hooks.close_prevented = [this](const std::string& label) {
      // A page that listens for the close request of its window closes it itself.
      const bool watched = events.has_listener(events::kCloseRequested, [&](const EventTarget& t) {
        return t.label == label &&
               (t.kind == EventTarget::Kind::Window || t.kind == EventTarget::Kind::WebviewWindow);
      });
      emit(events::kCloseRequested, nullptr, EventSelection::window_event(label));
      return watched;
    };
    hooks.destroyed = [this](const std::string& label) {
      emit(events::kDestroyed, nullptr, EventSelection::window_event(label));
      events.remove_webview(label);
    };
    hooks.file_drag = [this](const std::string& label, const platform::FileDrag& drag) {
      using Kind = platform::FileDrag::Kind;
      const nlohmann::json position = {{"x", drag.x}, {"y", drag.y}};
      // Every window here is a web-view window: its drags reach all its label's listeners.
      const auto selection = EventSelection::to({EventTarget::Kind::AnyLabel, label});
      switch (drag.kind) {
        case Kind::Enter:
          emit(events::kDragEnter, {{"paths", drag.paths}, {"position", position}}, selection);
          break;
        case Kind::Over: emit(events::kDragOver, {{"position", position}}, selection); break;
        case Kind::Drop:
          emit(events::kDragDrop, {{"paths", drag.paths}, {"position", position}}, selection);
          break;
        case Kind::Leave: emit(events::kDragLeave, nullptr, selection); break;
      }
    };
  }
};

Shell::Shell(AppContext context, platform::App& app, std::string invoke_key)
    : context_(std::move(context)),
      app_(app),
      parts_(std::make_unique<Parts>(context_, app_, std::move(invoke_key))) {}

Shell::~Shell() = default;

Result<void> Shell::start() {
  // No custom menu is given, so the standard application menu is installed
  // before any family is registered and before any window exists.
  const platform::Menu menu =
      build_standard_menu(context_.package, context_.config, context_.package.name, app_.os_name());
  if (auto installed = app_.install_menu(menu); !installed) return installed;
  WindowManager& windows = parts_->windows;
  register_builtin_families(
      parts_->bridge,
      {.catalog = context_.authority->catalog(),
       .events = parts_->events,
       .tasks = parts_->tasks,
       .os_name = app_.os_name(),
       .host = HostServices{app_, context_, [&windows] { return windows.labels(); }}});
  parts_->connect_window_events();
  parts_->windows.on_last_window_closed([this] {
    // The exit request carries no code and nothing here prevents it.
    app_.exit(0);
  });
  return {};
}

Result<int> Shell::run() {
  const int code = app_.run(*this);
  // Nothing half-written stays in the Downloads folder; what quitting cancels
  // is no failure to tell the user of.
  parts_->downloads->stop();
  app_.cancel_downloads(kQuitDownloadReason);
  parts_->bridge.families().deliver(RunEvent::Exit);
  if (setup_error_) return fail(*setup_error_);
  return code;
}

void Shell::on_ready() {
  trace::mark("loop running");
  ready_ = true;
  for (const WindowSpec& spec : context_.config.app.windows) {
    if (!spec.create) continue;
    if (auto opened = parts_->windows.open(spec); !opened) {
      // Reported by the caller once the loop has stopped.
      setup_error_ = opened.error();
      app_.exit(101);
      return;
    }
  }
  trace::mark("windows opened");
  context_.assets.setup();
  parts_->bridge.families().deliver(RunEvent::Ready);
}

void Shell::on_quit_requested() { app_.exit(0); }

void Shell::on_theme_changed(bool dark) {
  for (const std::string& label : parts_->windows.labels()) {
    parts_->emit(events::kThemeChanged, dark ? "dark" : "light",
                 EventSelection::window_event(label));
  }
}

// A second launch: the user wants the running application in front. Before
// start-up has opened its windows, they come to the front by themselves.
bool Shell::on_reopen() { return parts_->windows.present_all() || !ready_; }

void Shell::on_orphan_scheme_request(const std::string& scheme, platform::HttpRequest request,
                                     platform::Responder respond) {
  parts_->windows.answer_without_web_view(scheme, std::move(request), std::move(respond));
}

}  // namespace velmar
