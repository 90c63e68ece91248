// GtkApp: event loop, browsing contexts (schemes, downloads, automation) and theme.
#include "platform/gtk/app_gtk.hpp"

#include <glib-unix.h>
#include <sys/utsname.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <vector>

#include "base/log.hpp"
#include "base/trace.hpp"
#include "platform/gtk/input_method_gtk.hpp"
#include "platform/gtk/log_gtk.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/notifications_gtk.hpp"
#include "platform/gtk/rendering_gtk.hpp"
#include "platform/gtk/scheme_gtk.hpp"
#include "platform/gtk/window_gtk.hpp"

namespace velmar::gtk {
namespace {

// Answers the session's request for a view with an existing one rather than making a new one, and
// with null while no window exists.
GtkWidget* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The session drives the application's own main window.
  auto* app = static_cast<GtkApp*>(data);
  // The loop returns in its first pass; it is only a way to take the first window without a
  // separate test for an empty collection.
  for (WindowGtk* window : app->windows()) return GTK_WIDGET(window->web_view_widget());
  return nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->identity().name.c_str());
  // Parts that sscanf cannot read stay 0: "1.4" is reported as 1.4.0, and "1.4.2-beta" as 1.4.2.
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(app->identity().version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The handler gets the raw app pointer, so the app has to outlive the session.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), app);
}

// Names the displays GDK tried: the backends GDK_BACKEND lists (Wayland, then
// X11 when it is unset), each with the display it would connect to.
std::string display_failure() {
  const char* backends = g_getenv("GDK_BACKEND");
  // An empty GDK_BACKEND counts as unset. The array belongs to this function and is released by
  // g_strfreev() below, after the last use of its names.
  GStrv names = g_strsplit(backends && *backends ? backends : "wayland,x11", ",", -1);
  std::string tried;
  for (GStrv name = names; *name; ++name) {
    std::string attempt;
    if (g_str_equal(*name, "wayland")) {
      const char* display = g_getenv("WAYLAND_DISPLAY");
      attempt = std::string("the Wayland display ") + (display && *display ? display : "wayland-0");
    } else if (g_str_equal(*name, "x11")) {
      const char* display = g_getenv("DISPLAY");
      attempt = display && *display ? std::string("the X display ") + display
                                    : std::string("an X display (DISPLAY is not set)");
    } else {
      attempt = std::string("the ") + *name + " backend";
    }
    // With GDK_BACKEND "x11,broadway" and no DISPLAY, the message ends in "tried an X display
    // (DISPLAY is not set), the broadway backend".
    tried += (tried.empty() ? "" : ", ") + attempt;
  }
  g_strfreev(names);
  return "cannot open a display: tried " + tried;
}

std::filesystem::path user_dir(const char* base, const std::string& identifier) {
  return std::filesystem::path(base) / identifier;
}

}  // namespace

GtkApp::GtkApp(platform::AppIdentity identity, std::unique_ptr<SingleInstance> instance,
               std::unique_ptr<SandboxCheck> sandbox)
    : identity_(std::move(identity)), instance_(std::move(instance)), sandbox_(std::move(sandbox)) {
  // The callback can arrive when run() is not active. events_ is null then, so nothing is called
  // and the answer stays false: no window was presented.
  instance_->on_reopen([this] {
    bool presented = false;
    if (events_) guarded("re-open", [&] { presented = events_->on_reopen(); });
    return presented;
  });
}

GtkApp::~GtkApp() {
  // The loop exists only once run() has been called, so an app that never ran has nothing to
  // release.
  if (loop_) g_main_loop_unref(loop_);
}

std::string GtkApp::user_agent_platform() const {
  // Linux browsers say X11 under Wayland too; the machine is as `uname -m` names it.
  struct utsname names {};
  // If uname fails or names no machine, the text simply ends after "Linux"; on a 64-bit PC it is
  // "X11; Linux x86_64".
  if (uname(&names) != 0 || names.machine[0] == '\0') return "X11; Linux";
  return std::string("X11; Linux ") + names.machine;
}

std::optional<std::filesystem::path> GtkApp::downloads_dir() const {
  // NULL when the user has no XDG Downloads folder configured.
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

// GLib owns the strings these calls return, so they are copied into a path and never freed here. A
// folder that is not configured comes back as null or empty, and both become nullopt.
std::optional<std::filesystem::path> GtkApp::user_folder(platform::UserFolder folder) const {
  using platform::UserFolder;
  const auto special = g_get_user_special_dir;
  const char* dir = nullptr;
  switch (folder) {
    case UserFolder::Home: dir = g_get_home_dir(); break;
    case UserFolder::Data: dir = g_get_user_data_dir(); break;
    case UserFolder::Config: dir = g_get_user_config_dir(); break;
    case UserFolder::Cache: dir = g_get_user_cache_dir(); break;
    case UserFolder::State: dir = g_get_user_state_dir(); break;
    case UserFolder::Runtime: dir = g_get_user_runtime_dir(); break;
    case UserFolder::Temp: dir = g_get_tmp_dir(); break;
    case UserFolder::Desktop: dir = special(G_USER_DIRECTORY_DESKTOP); break;
    case UserFolder::Documents: dir = special(G_USER_DIRECTORY_DOCUMENTS); break;
    case UserFolder::Downloads: dir = special(G_USER_DIRECTORY_DOWNLOAD); break;
    case UserFolder::Music: dir = special(G_USER_DIRECTORY_MUSIC); break;
    case UserFolder::Pictures: dir = special(G_USER_DIRECTORY_PICTURES); break;
    case UserFolder::Public: dir = special(G_USER_DIRECTORY_PUBLIC_SHARE); break;
    case UserFolder::Templates: dir = special(G_USER_DIRECTORY_TEMPLATES); break;
    case UserFolder::Videos: dir = special(G_USER_DIRECTORY_VIDEOS); break;
  }
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

std::vector<std::string> GtkApp::spelling_dictionaries() const {
  // WebKit checks through Enchant, whose Hunspell provider looks for a name's
  // .dic and .aff in the user's enchant folder and the system data folders.
  std::vector<std::filesystem::path> folders{std::filesystem::path(g_get_user_config_dir()) /
                                             "enchant" / "hunspell"};
  for (const gchar* const* data = g_get_system_data_dirs(); *data; ++data) {
    folders.push_back(std::filesystem::path(*data) / "hunspell");
    folders.push_back(std::filesystem::path(*data) / "myspell");
    folders.push_back(std::filesystem::path(*data) / "myspell" / "dicts");
  }
  // The set merges a dictionary found in several folders into one name and puts the result in
  // sorted order.
  std::set<std::string> names;
  for (const auto& folder : folders) {
    // With an error code, a folder that is missing or cannot be opened gives an empty range
    // instead of an exception, so the search moves on to the next one.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::filesystem::path& file = entry.path();
      if (file.extension() != ".dic") continue;
      // A dictionary counts only when both halves lie side by side: en_US.dic with en_US.aff gives
      // "en_US". The path is copied first because replace_extension() changes its object in place.
      if (std::filesystem::exists(std::filesystem::path(file).replace_extension(".aff"), ec))
        names.insert(file.stem().string());
    }
  }
  return {names.begin(), names.end()};
}

// The result is borrowed and may be null. It must not be kept beyond the window's life.
platform::Window* GtkApp::find_window(const std::string& label) {
  assert_main_thread("find_window");
  for (WindowGtk* window : windows_) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

Result<void> GtkApp::install_menu(const platform::Menu& menu) {
  assert_main_thread("install_menu");
  menu_ = menu;
  // The flag keeps an installed but empty menu apart from no menu having been installed.
  menu_installed_ = true;
  return {};
}

// Finds or builds the web context for a data store. The map owns each context and callers get a
// borrowed pointer. Order matters on the way: inspector variables, data manager, proxy, then the
// context and its settings, and only at the end the entry in the map, so a failed attempt leaves
// no entry behind.
Result<WebKitWebContext*> GtkApp::web_context(const platform::WindowSetup& setup) {
  const auto& store = setup.data_store;
  std::string key;
  if (store.kind == platform::DataStore::Kind::Ephemeral) {
    // Numbering by map size gives every ephemeral window a context of its own: with two contexts
    // stored, the next key is "ephemeral:2". This relies on entries not being erased, since a
    // smaller map would repeat a number and share a session meant to be separate.
    key = "ephemeral:" + std::to_string(contexts_.size());
  } else {
    // The key covers only the data store. A later window with the same store gets the existing
    // context as it is, so the proxy, sandbox, schemes, spelling and notification origins of the
    // first setup stay in force.
    key = "persistent:" + store.data_directory.string() + ":" + store.identifier;
  }
  if (auto found = contexts_.find(key); found != contexts_.end()) return found->second.get();

  // Remote inspection ignores the developer-extras setting: without these
  // variables no inspector server can be opened from outside. The WebDriver
  // hands its session over through the first one, so automation keeps it.
  if (!setup.web_view.developer_tools) {
    if (!setup.automation) g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }

  GObjectPtr<WebKitWebsiteDataManager> manager;
  if (store.kind == platform::DataStore::Kind::Ephemeral) {
    manager.reset(webkit_website_data_manager_new_ephemeral());
  } else {
    std::filesystem::path data = store.data_directory, cache = store.data_directory / "cache";
    // Without an explicit folder, data and cache go to the user's two XDG locations, each under
    // the application identifier and then the store's. With one, the cache is a subfolder of it.
    if (data.empty()) {
      data = user_dir(g_get_user_data_dir(), identity_.identifier) / store.identifier;
      cache = user_dir(g_get_user_cache_dir(), identity_.identifier) / store.identifier;
    }
    std::error_code ec;
    // A folder that already exists is not an error. It has to exist before the cookie database is
    // opened in it.
    std::filesystem::create_directories(data, ec);
    if (ec)
      return fail(ErrorKind::Platform,
                  "cannot create data folder " + data.string() + ": " + ec.message());
    manager.reset(webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                  "base-cache-directory", cache.c_str(), nullptr));
    // Without this WebKitGTK keeps cookies in memory only.
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()),
        (data / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  // The proxy belongs to the data manager, so it applies to every window that shares this context.
  if (setup.web_view.proxy) {
    WebKitNetworkProxySettings* proxy =
        webkit_network_proxy_settings_new(setup.web_view.proxy->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager.get(),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }

  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Before anything can start the context's first web process.
  apply_sandbox(context.get(), setup.sandbox);
  // Schemes belong to the context, so registering them here, before it is handed out, means that a
  // window's first load can already use them.
  for (const std::string& scheme : setup.schemes) register_scheme(*this, context.get(), scheme);
  downloads_.watch(context.get());
  grant_notifications(context.get(), setup.notification_origins);
  if (!setup.web_view.spelling.empty()) {
    // The array only borrows the names from the setup, which outlives the call, and needs the
    // closing null because WebKit gets no length.
    std::vector<const gchar*> languages;
    for (const std::string& name : setup.web_view.spelling) languages.push_back(name.c_str());
    languages.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context.get(), languages.data());
    webkit_web_context_set_spell_checking_enabled(context.get(), TRUE);
  }
  if (setup.automation) {
    // Allowing automation is a setting of the context, not of a single view, and the signal that
    // delivers the session comes from the same context.
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
  // Taken before the move below, which leaves the local owner empty.
  WebKitWebContext* raw = context.get();
  contexts_.emplace(key, std::move(context));
  return raw;
}

Result<std::unique_ptr<platform::Window>> GtkApp::create_window(const platform::WindowSetup& setup,
                                                                platform::WindowEvents& events) {
  assert_main_thread("create_window");
  auto context = web_context(setup);
  if (!context) return context.failure();
  trace::mark("web context made");
  return WindowGtk::create(*this, *context, setup, events);
}

platform::SandboxSupport GtkApp::sandbox_support() {
  assert_main_thread("sandbox_support");
  return sandbox_->result();
}

// Claims the same identifier for which create_app() may already have started an early claim.
platform::InstanceClaim GtkApp::claim_instance(std::chrono::milliseconds budget) {
  return instance_->claim(identity_.identifier, budget);
}

// Blocks until exit() stops the loop, then returns the code given there. events_ is set first and
// cleared last, because the signal, network and theme callbacks all report through objects that
// are only valid in between.
int GtkApp::run(platform::AppEvents& events) {
  events_ = &events;
  loop_ = g_main_loop_new(nullptr, FALSE);
  // SIGTERM is how the session asks an application to terminate; Ctrl+C in a
  // terminal (SIGINT) and a closed terminal or session (SIGHUP) mean the same.
  std::vector<guint> signal_sources;
  // GLib delivers these signals as ordinary loop events, not inside a signal handler, so the
  // callback is free to allocate memory and touch the toolkit.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<GtkApp*>(self)->quit_requested();
          // Keeping the source lets a second signal ask again if the first request did not end the
          // program, and leaves the id valid for g_source_remove() below.
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  network_ = std::make_unique<NetworkWatch>([this] {
    // Copied: a window may go away while the others hear the news.
    const std::set<WindowGtk*> windows = windows_;
    for (WindowGtk* window : windows) {
      // Checked against the live set, because the copy may still hold a pointer to a window that
      // an earlier callback has closed.
      if (windows_.contains(window)) {
        guarded("network report", [&] { window->events().on_network_available(); });
      }
    }
  });
  // "Launch finished": the first idle turn of the running loop.
  post([this] {
    events_->on_ready();
    // After the first windows: loading the desktop's settings and theme is
    // then part of making the window, not a step before it.
    watch_theme();
    trace::mark("theme read");
  });
  g_main_loop_run(loop_);
  // These sources and the network watch hold a raw pointer to this app, so they are removed here
  // rather than left in GLib's main context.
  for (guint source : signal_sources) g_source_remove(source);
  network_.reset();
  events_ = nullptr;
  return exit_code_;
}

// Returns only the size of the area, not its origin. Use screens() where the position matters.
std::optional<std::pair<double, double>> GtkApp::work_area() const {
  assert_main_thread("work_area");
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display need not name a primary monitor, which is usual under Wayland, so the first one
  // stands in. With no monitor at all the answer is nullopt.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return std::make_pair(static_cast<double>(area.width), static_cast<double>(area.height));
}

// Gives the full bounds and the work area of every monitor, in GDK's order. Without a display the
// list is empty, which callers have to expect.
std::vector<platform::Screen> GtkApp::screens() const {
  assert_main_thread("screens");
  std::vector<platform::Screen> screens;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return screens;
  auto area = [](const GdkRectangle& r) {
    return platform::Area{static_cast<double>(r.x), static_cast<double>(r.y),
                          static_cast<double>(r.width), static_cast<double>(r.height)};
  };
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle bounds, work;
    gdk_monitor_get_geometry(monitor, &bounds);
    gdk_monitor_get_workarea(monitor, &work);
    // The comparison turns GLib's integer boolean into a real bool, which the braced initialiser
    // would otherwise reject as narrowing.
    screens.push_back({area(bounds), area(work), gdk_monitor_is_primary(monitor) != FALSE});
  }
  return screens;
}

void GtkApp::cancel_downloads(const std::string& reason) {
  assert_main_thread("cancel_downloads");
  downloads_.cancel_all(reason);
}

// Only asks the loop to stop: the current callback still finishes, and run() returns afterwards.
// Before run() there is no loop, so the code is just stored.
void GtkApp::exit(int code) {
  exit_code_ = code;
  if (loop_) g_main_loop_quit(loop_);
}

void GtkApp::post(std::function<void()> task) { post_to_main(std::move(task)); }

void GtkApp::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
  // Unlike post(), which makes no such check here, this must be called on the main thread.
  assert_main_thread("post_delayed");
  post_to_main_after(delay, std::move(task));
}

void GtkApp::open_external(const std::string& url) {
  GObjectPtr<GdkAppLaunchContext> launch = program_launch_context();
  // The launch finishes after this function has returned, when the caller's string may be gone, so
  // the callback gets a copy of its own for the warning.
  auto* address = g_strdup(url.c_str());
  g_app_info_launch_default_for_uri_async(
      url.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes over the copy, so it is freed on success and on failure alike.
        GCharPtr address(static_cast<gchar*>(data));
        GError* raw = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &raw)) {
          GErrorPtr error(raw);
          log::warning(std::string("cannot open ") + address.get() + ": " + error->message);
        }
      },
      address);
}

std::optional<std::string> GtkApp::default_program(const std::string& scheme) const {
  GObjectPtr<GAppInfo> info(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
  // No program is registered for the scheme, which is a normal answer and not an error.
  if (!info) return std::nullopt;
  const char* name = g_app_info_get_display_name(info.get());
  // Falls back to the plain name when the display name is null or empty. The text belongs to info,
  // so it is copied into a string before info is released.
  return std::string(name && *name ? name : g_app_info_get_name(info.get()));
}

void GtkApp::quit_requested() {
  // Outside run() there is nobody to ask, and the request is dropped.
  if (events_) guarded("quit request", [this] { events_->on_quit_requested(); });
}

// Either sign is enough: the setting that prefers a dark variant, or a theme name that ends in
// "-dark". Without GTK settings the appearance counts as light.
bool GtkApp::dark_appearance() const {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gchar* name = nullptr;
  // This has to be a gboolean: g_object_get() writes a whole int through the pointer, which would
  // overrun a bool.
  gboolean prefer_dark = FALSE;
  g_object_get(settings, "gtk-theme-name", &name, "gtk-application-prefer-dark-theme", &prefer_dark,
               nullptr);
  // g_object_get() returns a newly allocated string, so it is owned from here on and freed on
  // return.
  GCharPtr owned(name);
  const std::string theme = name ? name : "";
  const std::string suffix = "-dark";
  // The length test keeps the pointer inside the string. "Adwaita-dark" has 12 characters, so the
  // comparison starts at offset 7 and matches, in any letter case; "dark" is shorter than the
  // suffix and is not tested further.
  const bool dark_name =
      theme.size() >= suffix.size() &&
      g_ascii_strcasecmp(theme.c_str() + theme.size() - suffix.size(), suffix.c_str()) == 0;
  return prefer_dark || dark_name;
}

void GtkApp::watch_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // Recorded before the handlers are connected, so that the first notification is compared with
  // the real starting state.
  last_theme_dark_ = dark_appearance();
  // The plus sign turns the lambda into a plain function pointer, the form a GLib callback needs.
  auto changed = +[](GObject*, GParamSpec*, gpointer data) {
    auto* app = static_cast<GtkApp*>(data);
    const bool dark = app->dark_appearance();
    // Both settings lead here, and a new theme may be just as dark as the old one. Only a real
    // switch between light and dark is passed on.
    if (dark == app->last_theme_dark_) return;
    app->last_theme_dark_ = dark;
    if (app->events_) guarded("theme change", [&] { app->events_->on_theme_changed(dark); });
  };
  theme_signals_.push_back(connect(settings, "notify::gtk-theme-name", changed, this));
  theme_signals_.push_back(
      connect(settings, "notify::gtk-application-prefer-dark-theme", changed, this));
}

}  // namespace velmar::gtk

namespace velmar::platform {

// Start-up order is the point of this function: environment and names first, then the claim and
// the sandbox check, then the display. Whatever GTK or GDK reads while opening the display must be
// set before gtk_init_check().
Result<std::unique_ptr<App>> create_app(const AppIdentity& identity, const AppStart& start) {
  // Before any thread starts: setting a variable is safe only while no other
  // thread reads the environment.
  if (start.software_rendering) gtk::choose_cpu_painting();
  gtk::install_log_sink(identity.name);
  // Docks match a window to its launcher entry by the Wayland application id
  // (the program name) or the X11 class: both are the entry's name,
  // kr.velmar.desktop. The user-visible name stays "velmar".
  g_set_prgname(identity.identifier.c_str());
  g_set_application_name(identity.name.c_str());
  gtk::note_main_thread();
  // The bus round trips of the claim overlap opening the display.
  auto instance = std::make_unique<gtk::SingleInstance>();
  // Without a budget no early claim is made; main() leaves it out for automation sessions.
  if (start.early_claim) instance->start_claim(identity.identifier, *start.early_claim);
  // The sandbox helper runs while the display opens and the shell starts.
  auto sandbox = std::make_unique<gtk::SandboxCheck>();
  sandbox->start();
  // The checking form reports failure instead of ending the process, so the caller gets a message
  // that names the displays tried. Returning here also destroys the claim and the sandbox check
  // started above.
  if (!gtk_init_check(nullptr, nullptr)) return fail(ErrorKind::Platform, gtk::display_failure());
  trace::mark("display open");
  gtk::avoid_serverless_x_input_method();
  // Otherwise GTK capitalises the program name ("Kr.velmar.desktop").
  gdk_set_program_class(identity.identifier.c_str());
  // The app takes ownership of both helpers, so their results stay available through
  // claim_instance() and sandbox_support().
  return std::unique_ptr<App>(
      new gtk::GtkApp(identity, std::move(instance), std::move(sandbox)));
}

}  // namespace velmar::platform
