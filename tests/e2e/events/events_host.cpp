// A test build of the real shell whose grant lets local pages use the event
// commands, which the product's empty grant refuses. Options:
//   --os-name NAME        the operating-system name the page scripts see
//   --zoom-keys           the main window enables the zoom keys
//   --grant-family NAME   local pages may also use every command of that family
// Everything else (context, shell, platform) is the product's own.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "platform/platform.hpp"
#include "shell/bridge/invoke_key.hpp"
#include "shell/commands/command_table.hpp"
#include "shell/shell.hpp"

namespace velmar {
namespace {

// The platform with another operating-system name.
class RenamedApp final : public platform::App {
 public:
  // Takes ownership of the real app and forwards every call to it except os_name. The user-agent
  // platform is still the real one, so a renamed system does not change it.
  RenamedApp(std::unique_ptr<platform::App> app, std::string os_name)
      : app_(std::move(app)), os_name_(std::move(os_name)) {}
  std::string os_name() const override { return os_name_; }
  std::string user_agent_platform() const override { return app_->user_agent_platform(); }
  std::optional<std::filesystem::path> downloads_dir() const override {
    return app_->downloads_dir();
  }
  std::optional<std::filesystem::path> user_folder(platform::UserFolder folder) const override {
    return app_->user_folder(folder);
  }
  bool dark_appearance() const override { return app_->dark_appearance(); }
  std::vector<platform::Screen> screens() const override { return app_->screens(); }
  std::optional<std::pair<double, double>> work_area() const override {
    return app_->work_area();
  }
  std::vector<std::string> spelling_dictionaries() const override {
    return app_->spelling_dictionaries();
  }
  void cancel_downloads(const std::string& reason) override { app_->cancel_downloads(reason); }
  Result<void> install_menu(const platform::Menu& menu) override {
    return app_->install_menu(menu);
  }
  Result<std::unique_ptr<platform::Window>> create_window(const platform::WindowSetup& setup,
                                                          platform::WindowEvents& events) override {
    return app_->create_window(setup, events);
  }
  platform::Window* find_window(const std::string& label) override {
    return app_->find_window(label);
  }
  platform::InstanceClaim claim_instance(std::chrono::milliseconds budget) override {
    return app_->claim_instance(budget);
  }
  int run(platform::AppEvents& events) override { return app_->run(events); }
  void exit(int code) override { app_->exit(code); }
  void post(std::function<void()> task) override { app_->post(std::move(task)); }
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    app_->post_delayed(delay, std::move(task));
  }
  void open_external(const std::string& url) override { app_->open_external(url); }
  std::optional<std::string> default_program(const std::string& scheme) const override {
    return app_->default_program(scheme);
  }
  platform::SandboxSupport sandbox_support() override { return app_->sandbox_support(); }
  platform::Desktop& desktop() override { return app_->desktop(); }

 private:
  std::unique_ptr<platform::App> app_;
  std::string os_name_;
};

// Adds to the product's grant instead of replacing it. `families` is taken by value because
// `event` is appended to it, which makes the event commands available whatever the options say.
std::shared_ptr<CommandAuthority> test_grant(std::vector<std::string> families) {
  const PermissionCatalog catalog = build_permission_catalog();
  GrantTable grant = build_grant();
  families.emplace_back("event");
  for (const auto& family : families) {
    for (const auto& command : catalogue_commands(catalog, family)) {
      // The key joins family and command: a command `listen` in family `event` becomes
      // `plugin:event|listen`. Each grant covers local pages only.
      grant.allowed["plugin:" + family + "|" + command].push_back(
          CommandGrant{OriginKind::local(), {"*"}, {}, std::nullopt});
    }
  }
  return std::make_shared<CommandAuthority>(catalog, std::move(grant));
}

}  // namespace
}  // namespace velmar

int main(int argc, char** argv) {
  using namespace velmar;
  std::string os_name;
  bool zoom_keys = false;
  std::vector<std::string> families;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that takes a value must have one after it; as the last argument it falls through
    // to the usage message and code 2. The value is consumed as it stands, even if it looks like
    // an option.
    if (arg == "--os-name" && i + 1 < argc) {
      os_name = argv[++i];
    } else if (arg == "--zoom-keys") {
      zoom_keys = true;
    } else if (arg == "--grant-family" && i + 1 < argc) {
      families.emplace_back(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--os-name NAME] [--zoom-keys] [--grant-family NAME]…\n",
                   argv[0]);
      return 2;
    }
  }
  // Drawn ahead of the context and the app, so that under the getentropy preload the key is the
  // draw that gets the fixed bytes.
  auto key = draw_invoke_key();
  if (!key) return 1;
  AppContext context = build_app_context();
  // The context is changed here, before the shell takes it over; this grant replaces the product's
  // authority.
  context.authority = test_grant(std::move(families));
  // Written with or without the option, so zoom keys are off unless asked for, whatever the
  // configuration says. `at` throws if no window is configured.
  context.config.app.windows.at(0).zoomHotkeysEnabled = zoom_keys;
  // The name, version and identifier are read while the context is still whole; it is moved into
  // the shell further down.
  auto app = platform::create_app({context.package.name, context.package.version.to_string(),
                                   context.config.identity.identifier});
  if (!app) {
    std::fprintf(stderr, "events host: %s\n", app.error().c_str());
    return 1;
  }
  std::unique_ptr<platform::App> platform = std::move(*app);
  // The wrapper is used only when a name was given; an empty name keeps the platform's own.
  if (!os_name.empty()) platform = std::make_unique<RenamedApp>(std::move(platform), os_name);
  // The shell works on the app that `platform` owns. `platform` is declared first and is therefore
  // destroyed after the shell.
  Shell shell(std::move(context), *platform, std::move(*key));
  if (auto started = shell.start(); !started) {
    std::fprintf(stderr, "events host: %s\n", started.error().c_str());
    return 1;
  }
  auto code = shell.run();
  // A run that yields no exit code of its own ends the process with 101.
  return code ? *code : 101;
}
