// WindowManager: opening windows, keeping them by label, forgetting them.
#include "shell/window/window_manager.hpp"

#include <filesystem>
#include <system_error>

#include "base/log.hpp"
#include "base/trace.hpp"
#include "context/local_content.hpp"
#include "shell/commands/builtin_families.hpp"
#include "shell/notifications/notifications.hpp"
#include "shell/window/content_sandbox.hpp"
#include "shell/window/managed_window.hpp"
#include "shell/window/paste.hpp"
#include "shell/window/spelling.hpp"
#include "shell/window/window_rules.hpp"
#include "shell/window/window_setup.hpp"

namespace velmar {
namespace {

std::string hex(const DataStoreIdentifier& id) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (auto byte : id) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

}  // namespace

WindowManager::WindowManager(platform::App& app, const AppContext& context, PageBridge& bridge,
                             TaskRuntime& tasks)
    : app_(app), context_(context), bridge_(bridge), tasks_(tasks) {}

WindowManager::~WindowManager() = default;

const std::vector<std::string>& WindowManager::spelling() {
  if (!spelling_) {
    SpellingLanguages chosen =
        spelling_languages(process_locale_variables(), app_.spelling_dictionaries());
    for (const std::string& language : chosen.missing)
      log::info("No spelling dictionary for " + language + "; its words are not checked");
    spelling_ = std::move(chosen.dictionaries);
  }
  return *spelling_;
}

std::set<std::string> WindowManager::labels() const {
  std::set<std::string> labels;
  for (const auto& [label, window] : windows_) labels.insert(label);
  return labels;
}

Result<void> WindowManager::open(const WindowSpec& spec) {
  // Every window here has exactly one web view with the same label.
  const std::set<std::string> taken = labels();
  if (auto checked = check_window_label(spec.label, taken, taken); !checked) return checked;
  auto address = resolve_window_address(spec.url, base_address(context_.config));
  if (!address) return address.failure();

  platform::WindowSetup setup;
  setup.window = window_options(spec, spec.preventOverflow ? app_.work_area() : std::nullopt);
  if (spec.center) {
    // Not the toolkit's own centring, which may pick the screen under the pointer.
    std::optional<std::pair<double, double>> configured;
    if (spec.x && spec.y) configured = std::make_pair(*spec.x, *spec.y);
    setup.window.position = centred_position(app_.screens(), configured,
                                             {setup.window.width, setup.window.height});
  }
  setup.window.icon = context_.icon;  // each window owns its copy
  setup.web_view = web_view_options(spec, app_.user_agent_platform());
  setup.web_view.spelling = spelling();
  setup.url = *address;
  setup.scripts = bridge_.page_scripts(spec.label, spec.label);
  if (spec.zoomHotkeysEnabled) setup.scripts.push_back({zoom_script(app_.os_name())});
  setup.scripts.push_back(paste_image_script());
  setup.schemes = {kLocalContentScheme, kInvokeScheme};
  setup.message_channel = kMessageChannel;
  setup.automation = automation_requested();  // read for each web view
  // Only the hosted application may notify.
  if (auto origin = app_origin(context_.config)) {
    setup.notification_origins = {*origin};
    setup.scripts.push_back(notification_script());
  }
  setup.context_menu = context_menu_offers();
  if (!sandbox_) sandbox_ = decide_content_sandbox(app_);
  setup.sandbox = *sandbox_;
  // A data directory is made whatever else is set, incognito included.
  if (spec.dataDirectory) {
    std::error_code ec;
    std::filesystem::create_directories(*spec.dataDirectory, ec);
    if (ec)
      return fail(ErrorKind::Platform,
                  "cannot create data directory " + *spec.dataDirectory + ": " + ec.message());
  }
  if (spec.incognito) {
    setup.data_store.kind = platform::DataStore::Kind::Ephemeral;
  } else if (spec.dataDirectory) {
    // A browsing context keeps its data in one folder: the folder named
    // outright wins over the identifier, which only names a folder for it.
    if (spec.dataStoreIdentifier) {
      log::warning("window `" + spec.label + "`: dataStoreIdentifier ignored, its data goes to " +
                   "the dataDirectory " + *spec.dataDirectory);
    }
    setup.data_store.data_directory = *spec.dataDirectory;
  } else if (spec.dataStoreIdentifier) {
    setup.data_store.identifier = hex(*spec.dataStoreIdentifier);
  }

  auto window = std::make_shared<ManagedWindow>(*this, spec.label, window_origin(*address));
  window->make_handle();
  trace::mark("window setup built");
  auto native = app_.create_window(setup, *window);
  if (!native) return native.failure();
  window->attach(std::move(*native));
  auto handle = window->handle();
  windows_.emplace(spec.label, std::move(window));
  if (hooks_.opened) hooks_.opened(handle);
  return {};
}

bool WindowManager::present_all() {
  for (auto& [label, window] : windows_) window->present();
  return !windows_.empty();
}

void WindowManager::answer_without_web_view(const std::string& scheme,
                                            platform::HttpRequest request,
                                            platform::Responder respond) {
  if (scheme == kInvokeScheme) {
    // No web view: the bridge answers with its text for that before reading the request.
    bridge_.handle_scheme_request({}, std::move(request), std::move(respond));
    return;
  }
  // The origin of the page that asked went with its web view: "null" lets no
  // page read the reply.
  const AppContext* context = &context_;
  tasks_.spawn([context, url = std::move(request.url), respond = std::move(respond)] {
    LocalContentResponse answer =
        answer_local_content(context->assets, context->config.app.security, url, "null");
    respond(platform::HttpResponse{answer.status, std::move(answer.headers),
                                   std::move(answer.body)});
  });
}

void WindowManager::forget(const std::string& label) {
  windows_.erase(label);
  if (windows_.empty() && last_window_closed_) last_window_closed_();
}

}  // namespace velmar
