// A test host for the page bridge: the shell's own bridge, page scripts and
// GTK platform around one window that loads argv[1], plus what only tests
// need: a `test` command family granted to local pages, and a bare `echo`
// scheme that answers every request at once (the benchmark's baseline).
// With --log-invokes, each `ipc` scheme request is logged to stdout.
#include <cstdio>
#include <memory>
#include <string>

#include "context/permissions.hpp"
#include "platform/platform.hpp"
#include "shell/bridge/channel.hpp"
#include "shell/bridge/invoke_key.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/builtin_families.hpp"
#include "shell/window/content_sandbox.hpp"

namespace velmar {
namespace {

using nlohmann::json;

// A JSON text of exactly `size` bytes (at least 4) that begins with `[`.
std::string array_of_size(std::size_t size) { return "[\"" + std::string(size - 4, 'a') + "\"]"; }

// Commands: echo (the body back as it came), sized (a JSON array of the
// asked size), stream (channel messages of the asked sizes, then the end).
CommandFamily test_family(ChannelDataQueue& queue) {
  // The handler keeps a reference to the queue, so the queue must outlive the family. It returns
  // true once it has answered and false for a command name it does not know.
  auto handle = [&queue](Invoke& invoke) {
    // Null when the request carries raw bytes instead of JSON; echo answers each kind in kind.
    const auto* body = std::get_if<json>(&invoke.request.body);
    if (invoke.command_name == "echo") {
      if (body) {
        invoke.respond(JsonText{body->dump()});
      } else {
        invoke.respond(std::get<Bytes>(invoke.request.body));
      }
      return true;
    }
    if (invoke.command_name == "sized") {
      // Four of the bytes are the brackets and quotes: size 10 gives six letters between them, and
      // the default of 4 gives an array holding one empty string.
      invoke.respond(JsonText{array_of_size(body->value("size", 4))});
      return true;
    }
    if (invoke.command_name == "stream") {
      auto id = channel_id_argument(body->value("channel", json()));
      if (!id) {
        // A bad channel id is answered with an error reply, and the command still counts as
        // handled.
        invoke.respond(error_reply("invalid args `channel` for command `stream`: " + id.error()));
        return true;
      }
      {
        // The inner block destroys the channel before the `null` reply below is sent, so whatever
        // the channel does on its way out comes ahead of that reply.
        Channel channel(invoke.view, *id, queue);
        // The JSON messages all go out before the byte messages, each group in the order asked. A
        // missing list counts as empty.
        for (std::size_t size : body->value("json", std::vector<std::size_t>{})) {
          channel.send(JsonText{array_of_size(size)});
        }
        for (std::size_t size : body->value("bytes", std::vector<std::size_t>{})) {
          channel.send(Bytes(size, 7));
        }
      }
      invoke.respond(JsonText{"null"});
      return true;
    }
    return false;
  };
  return {"test", std::move(handle), std::nullopt};
}

// Starts from the product's grant and appends to it, so existing entries stay. The addresses
// repeat the family name and the command names that test_family answers to; a new test command
// needs an entry here as well as a branch there.
std::shared_ptr<const CommandAuthority> test_authority() {
  GrantTable grant = build_grant();
  for (const char* address : {"plugin:test|echo", "plugin:test|sized", "plugin:test|stream"}) {
    grant.allowed[address].push_back(CommandGrant{OriginKind::local(), {"*"}, {}, std::nullopt});
  }
  return std::make_shared<const CommandAuthority>(build_permission_catalog(), std::move(grant));
}

// Joins one platform window to the page bridge: scheme requests and script messages go in with the
// window's handle, and scripts come back through that handle. It keeps references to the app and
// the bridge, so both must outlive it.
class HostWindow final : public platform::WindowEvents {
 public:
  HostWindow(platform::App& app, PageBridge& bridge, bool log)
      : app_(app), bridge_(bridge), log_(log) {}

  void open(const std::string& url) {
    handle_ = std::make_shared<WebViewHandle>("main", "main", [this](std::string script) {
      // Scripts are posted to the app's loop instead of being run in place. The window is tested
      // when the task runs, because `window_` stays null until create_window has returned, and for
      // good if that fails.
      app_.post([this, script = std::move(script)] {
        if (window_) window_->web_view().evaluate(script);
      });
    });
    platform::WindowSetup setup;
    setup.window.title = "bridge host";
    setup.url = url;
    setup.scripts = bridge_.page_scripts("main", "main");
    // Requests for both schemes arrive in on_scheme_request, while posts to the message channel
    // arrive in on_script_message.
    setup.schemes = {"ipc", "echo"};
    setup.message_channel = "ipc";
    setup.data_store.kind = platform::DataStore::Kind::Ephemeral;
    setup.sandbox = decide_content_sandbox(app_);  // the shell's own decision
    auto window = app_.create_window(setup, *this);
    if (!window) {
      std::fprintf(stderr, "bridge host: %s\n", window.error().c_str());
      // Exit code 1 tells a failed start from the 0 that on_destroyed gives.
      app_.exit(1);
      return;
    }
    window_ = std::move(*window);
  }

  bool on_close_requested() override { return false; }
  void on_destroyed() override {
    handle_.reset();
    app_.exit(0);
  }
  bool on_navigation(const platform::NavigationRequest&) override { return true; }
  void on_frame_input(const platform::FrameInput&) override {}
  bool on_new_window(const std::string&) override { return false; }
  bool on_print_request() override { return false; }
  bool on_undisplayable_response(const std::string&) override { return false; }
  std::optional<platform::DownloadDestination> on_download(const std::string&) override {
    return {};
  }
  void on_load(platform::LoadEvent, const std::string&) override {}
  bool on_load_failed(const std::string&, const platform::LoadError&) override { return false; }
  void on_network_available() override {}
  void on_web_process_terminated() override {}
  void on_file_drag(const platform::FileDrag&) override {}
  bool on_side_button(const platform::SideButtonEvent&) override { return false; }

  void on_scheme_request(const std::string& scheme, platform::HttpRequest request,
                         platform::Responder respond) override {
    // Answered without touching the bridge, so its timing holds none of the bridge's work. The
    // wildcard origin header lets a page of another origin read the reply.
    if (scheme == "echo") {
      respond({200,
               {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}},
               std::move(request.body)});
      return;
    }
    // Logged before the request is moved into the bridge. The flush makes each line visible at
    // once to a test reading through a pipe, where stdout is block buffered.
    if (log_) {
      std::printf("ipc %s %s\n", request.method.c_str(), request.url.c_str());
      std::fflush(stdout);
    }
    bridge_.handle_scheme_request(handle_, std::move(request), std::move(respond));
  }

  void on_script_message(const std::string& frame_url, std::optional<std::string> text) override {
    bridge_.handle_message(handle_, frame_url, std::move(text));
  }
  std::optional<platform::NotificationText> on_notification(
      const platform::NotificationRequest&, const platform::NotificationService&) override {
    return std::nullopt;
  }

 private:
  platform::App& app_;
  PageBridge& bridge_;
  std::shared_ptr<WebViewHandle> handle_;
  std::unique_ptr<platform::Window> window_;
  const bool log_;
};

// Holds back the window until the platform reports that it is ready, then opens the address given
// on the command line.
class HostApp final : public platform::AppEvents {
 public:
  HostApp(HostWindow& window, std::string url) : window_(window), url_(std::move(url)) {}
  void on_ready() override { window_.open(url_); }
  void on_quit_requested() override {}
  void on_theme_changed(bool) override {}
  bool on_reopen() override { return false; }
  // The host's one window lives until the process ends.
  void on_orphan_scheme_request(const std::string&, platform::HttpRequest,
                                platform::Responder respond) override {
    respond({500, {{"Content-Type", "text/plain"}}, "no web view"});
  }

 private:
  HostWindow& window_;
  std::string url_;
};

}  // namespace
}  // namespace velmar

int main(int argc, char** argv) {
  using namespace velmar;
  // Two forms are accepted: the address alone, or the address followed by exactly this flag.
  // Anything else ends with code 2.
  const bool log = argc == 3 && std::string(argv[2]) == "--log-invokes";
  if (argc != 2 && !log) {
    std::fprintf(stderr, "usage: %s <page address> [--log-invokes]\n", argv[0]);
    return 2;
  }
  // The key is drawn before the app is created because the preloaded getentropy fixes only the
  // first 16-byte draw of the process. An earlier draw of that size would take the fixed bytes,
  // and the test page's forged key would no longer match.
  auto key = draw_invoke_key();
  if (!key) return 1;
  auto app = platform::create_app({"velmar-bridge-host", "0.1.0", "kr.velmar.bridge-host"});
  if (!app) {
    std::fprintf(stderr, "bridge host: %s\n", app.error().c_str());
    return 1;
  }
  PageBridge bridge({.authority = test_authority(),
                     .content_address = argv[1],
                     .invoke_key = *key,
                     .os_name = (*app)->os_name()});
  const PermissionCatalog catalog = build_permission_catalog();
  EventHub hub;
  TaskRuntime tasks;
  register_builtin_families(bridge, {catalog, hub, tasks, (*app)->os_name()});
  // The family writes to the bridge's own channel queue, the one its pages are served from.
  bridge.families().add(test_family(bridge.channel_data()));
  // Declared after the bridge and the app, so it is destroyed before the two objects it refers to.
  HostWindow window(**app, bridge, log);
  HostApp events(window, argv[1]);
  return (*app)->run(events);
}
