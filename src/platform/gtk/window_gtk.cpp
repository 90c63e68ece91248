// WindowGtk: a GtkWindow holding the menu bar and a WebKitWebView, with the
// web view's hooks translated into WindowEvents.
#include "platform/gtk/window_gtk.hpp"

#include <cstring>

#include "platform/gtk/app_gtk.hpp"
#include "platform/gtk/confirmation_gtk.hpp"
#include "platform/gtk/frame_input_gtk.hpp"
#include "platform/gtk/log_gtk.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/menu_gtk.hpp"
#include "platform/gtk/notifications_gtk.hpp"
#include "platform/gtk/rendering_gtk.hpp"
#include "platform/gtk/window_icon_gtk.hpp"

namespace velmar::gtk {
namespace {

constexpr const char* kWindowKey = "velmar-window";

}  // namespace

WindowGtk::WindowGtk(GtkApp& app, platform::WindowEvents& events,
                     const platform::WindowSetup& setup)
    : app_(app), events_(events), setup_(setup) {}

Result<std::unique_ptr<platform::Window>> WindowGtk::create(GtkApp& app, WebKitWebContext* context,
                                                            const platform::WindowSetup& setup,
                                                            platform::WindowEvents& events) {
  std::unique_ptr<WindowGtk> window(new WindowGtk(app, events, setup));
  if (auto built = window->build(context); !built) return fail(built.error());
  return std::unique_ptr<platform::Window>(std::move(window));
}

WindowGtk* WindowGtk::from_web_view(WebKitWebView* view) {
  return view ? static_cast<WindowGtk*>(g_object_get_data(G_OBJECT(view), kWindowKey)) : nullptr;
}

Result<void> WindowGtk::build(WebKitWebContext* context) {
  const platform::WindowOptions& options = setup_.window;
  const platform::WebViewOptions& web = setup_.web_view;

  content_manager_.reset(webkit_user_content_manager_new());
  for (const auto& script : setup_.scripts) {
    page_scripts_.emplace_back(
        webkit_user_script_new(script.source.c_str(),
                               script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                      : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  }
  signals_.push_back(
      connect(content_manager_.get(), "script-message-received::ipc", on_script_message, this));
  give_page_content();
  signals_.push_back(
      connect(content_manager_.get(),
              (std::string("script-message-received::") + kFrameInputHandler).c_str(),
              on_frame_input, this));
  install_frame_input_script(content_manager_.get());

  // Autoplay can only be chosen when the web view is constructed.
  GObjectPtr<WebKitWebsitePolicies> policies(webkit_website_policies_new_with_policies(
      "autoplay", web.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_DENY, nullptr));
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager",
                                       content_manager_.get(), "web-context", context,
                                       "website-policies", policies.get(),
                                       "is-controlled-by-automation", setup_.automation, nullptr));
  g_object_ref_sink(view_);
  g_object_set_data(G_OBJECT(view_), kWindowKey, this);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (web.user_agent) webkit_settings_set_user_agent(settings, web.user_agent->c_str());
  webkit_settings_set_enable_developer_extras(settings, web.developer_tools);
  webkit_settings_set_enable_tabs_to_links(settings, web.tab_to_links);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, web.swipe_navigation);
  webkit_settings_set_media_playback_requires_user_gesture(settings, !web.autoplay);
  webkit_settings_set_enable_javascript_markup(settings, web.javascript_markup);
  choose_rendering_path(settings, setup_.automation);
  if (web.background) {
    const Color& c = *web.background;
    const GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    webkit_web_view_set_background_color(view_, &rgba);
  }

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (const platform::Menu* menu = app_.menu()) {
    accel_group_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel_group_);
    GtkWidget* bar = platform::build_menu_bar(
        *menu, accel_group_, [this](platform::StandardAction action) { perform(action); });
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    full_screen_ = std::make_unique<FullScreenMenuBar>(window_, bar);
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  control_ = std::make_unique<WindowControlGtk>(window_, view_, setup_.window);
  apply_window_settings();
  connect_signals();
  watch_notifications(view_, GTK_WINDOW(window_), app_.identity());
  app_.register_window(this);

  if (options.visible) {
    gtk_widget_show_all(window_);
    if (options.focus) gtk_window_present(GTK_WINDOW(window_));
  } else {
    gtk_widget_show_all(box);
  }
  if (options.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));

  if (setup_.url != "about:blank") webkit_web_view_load_uri(view_, setup_.url.c_str());
  return {};
}

void WindowGtk::apply_window_settings() {
  const platform::WindowOptions& options = setup_.window;
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, options.title.c_str());

  if (setup_.window.icon) {
    set_window_icons(window, *setup_.window.icon);
    // The window's pixbufs now hold its icon; a second megabyte of pixels
    // would only sit here.
    setup_.window.icon.reset();
  }
  gtk_window_set_default_size(window, static_cast<int>(options.width),
                              static_cast<int>(options.height));
  control_->apply_size_limits();

  if (options.position) {
    gtk_window_move(window, static_cast<int>(options.position->first),
                    static_cast<int>(options.position->second));
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }

  gtk_window_set_resizable(window, options.resizable);
  gtk_window_set_decorated(window, options.decorated);
  gtk_window_set_deletable(window, options.closable);
  gtk_window_set_keep_above(window, options.always_on_top);
  gtk_window_set_keep_below(window, options.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
  gtk_window_set_accept_focus(window, options.focusable);
  gtk_window_set_focus_on_map(window, options.focus && options.focusable);
  if (options.on_all_workspaces) gtk_window_stick(window);
  if (options.fullscreen) gtk_window_fullscreen(window);
  if (options.window_class) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window, options.window_class->c_str(), options.window_class->c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (options.dark) {
    // GTK 3 chooses dark or light per application, not per window.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *options.dark,
                 nullptr);
  }
  if (options.parent) {
    for (WindowGtk* other : app_.windows()) {
      if (other->label() == *options.parent && other->window_) {
        gtk_window_set_transient_for(window, GTK_WINDOW(other->window_));
      }
    }
  }
  if (!options.minimizable || !options.maximizable) {
    // Window-manager functions can only be set once the GdkWindow exists.
    g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                       const auto& o = static_cast<WindowGtk*>(self)->setup_.window;
                       int functions =
                           GDK_FUNC_ALL;  // with ALL set, the listed functions are removed
                       if (!o.minimizable) functions |= GDK_FUNC_MINIMIZE;
                       if (!o.maximizable) functions |= GDK_FUNC_MAXIMIZE;
                       gdk_window_set_functions(gtk_widget_get_window(widget),
                                                static_cast<GdkWMFunction>(functions));
                     }),
                     this);
  }
}

void WindowGtk::connect_signals() {
  signals_.push_back(connect(window_, "delete-event", on_delete, this));
  signals_.push_back(connect(window_, "destroy", on_destroy, this));
  signals_.push_back(connect(window_, "key-press-event", on_key_press, this));
  signals_.push_back(connect(view_, "decide-policy", on_decide_policy, this));
  signals_.push_back(connect(view_, "create", on_create, this));
  signals_.push_back(connect(view_, "print", on_print, this));
  signals_.push_back(connect(view_, "load-changed", on_load_changed, this));
  signals_.push_back(connect(view_, "load-failed", on_load_failed, this));
  signals_.push_back(connect(view_, "load-failed-with-tls-errors", on_tls_errors, this));
  signals_.push_back(connect(view_, "web-process-terminated", on_web_process_terminated, this));
  signals_.push_back(connect(view_, "context-menu", on_context_menu, this));
  // The web view itself asks to go away (an automation session ending): the
  // window goes with it, as its only content.
  signals_.push_back(connect(
      view_, "close",
      +[](WebKitWebView*, gpointer self) { static_cast<WindowGtk*>(self)->destroy(); }, this));
  // Counted before the side buttons are taken from WebKit.
  signals_.push_back(connect(view_, "button-press-event", on_button, this));
  side_buttons_ = std::make_unique<SideButtonSource>(GTK_WIDGET(view_), events_);
  composition_ = std::make_unique<CompositionKeeper>(view_);
  window_state_ = std::make_unique<WindowStateWatcher>(window_, events_);
  if (setup_.window.file_drops) {
    file_drags_ = std::make_unique<FileDragTarget>(
        GTK_WIDGET(view_), [this](const platform::FileDrag& drag) { events_.on_file_drag(drag); });
  }
}

WindowGtk::~WindowGtk() {
  signals_.clear();
  file_drags_.reset();
  full_screen_.reset();
  side_buttons_.reset();
  composition_.reset();
  window_state_.reset();
  app_.unregister_window(this);
  if (view_) {
    g_object_set_data(G_OBJECT(view_), kWindowKey, nullptr);
  }
  if (window_) gtk_widget_destroy(window_);
  if (view_) g_object_unref(view_);
  if (accel_group_) g_object_unref(accel_group_);
}

void WindowGtk::present() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

void WindowGtk::confirm(const platform::Confirmation& question,
                        std::function<void(bool accepted)> answer) {
  if (!window_) {
    answer(false);
    return;
  }
  show_confirmation(GTK_WINDOW(window_), question, std::move(answer));
}

void WindowGtk::request_close() {
  // Sends the same delete event as the close button.
  if (window_) gtk_window_close(GTK_WINDOW(window_));
}

void WindowGtk::destroy() {
  if (window_) gtk_widget_destroy(window_);
}

void WindowGtk::perform(platform::StandardAction action) {
  if (!window_) return;
  switch (action) {
    case platform::StandardAction::CloseWindow: request_close(); break;
    case platform::StandardAction::Quit: app_.quit_requested(); break;
    default:
      if (const platform::Menu* menu = app_.menu()) {
        platform::perform_window_action(GTK_WINDOW(window_), action, menu->about);
      }
      break;
  }
}

// ---- platform::WebView ----

void WindowGtk::give_page_content() {
  for (const auto& script : page_scripts_) {
    webkit_user_content_manager_add_script(content_manager_.get(), script.get());
  }
  webkit_user_content_manager_register_script_message_handler(content_manager_.get(), "ipc");
  page_content_withheld_ = false;
}

void WindowGtk::withhold_page_content() {
  if (page_content_withheld_) return;
  for (const auto& script : page_scripts_) {
    webkit_user_content_manager_remove_script(content_manager_.get(), script.get());
  }
  webkit_user_content_manager_unregister_script_message_handler(content_manager_.get(), "ipc");
  page_content_withheld_ = true;
}

void WindowGtk::leave_builtin_page() {
  // The content manager's changes reach the web process before the load does,
  // so the next document is made with the scripts again.
  if (page_content_withheld_) give_page_content();
  builtin_load_ = BuiltinLoad::None;
}

void WindowGtk::load(const std::string& url) {
  assert_main_thread("load");
  if (!view_) return;
  leave_builtin_page();
  webkit_web_view_load_uri(view_, url.c_str());
}

void WindowGtk::reload() {
  assert_main_thread("reload");
  if (view_) webkit_web_view_reload(view_);
}

std::string WindowGtk::current_url() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

void WindowGtk::evaluate(const std::string& script,
                         std::function<void(std::optional<std::string>)> done) {
  assert_main_thread("evaluate");
  if (!view_) return;
  if (!done) {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    return;
  }
  auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::optional<std::string>)>> done(
            static_cast<std::function<void(std::optional<std::string>)>*>(data));
        GError* raw_error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error);
        GErrorPtr error(raw_error);
        std::optional<std::string> json;
        if (value) {
          if (GCharPtr text{jsc_value_to_json(value, 0)}) json = text.get();
          g_object_unref(value);
        }
        guarded("script result", [&] { (*done)(std::move(json)); });
      },
      callback);
}

void WindowGtk::show_builtin_page(const std::string& html, const std::string& url) {
  assert_main_thread("show_builtin_page");
  if (!view_) return;
  builtin_load_ = BuiltinLoad::Pending;
  // Neither the page scripts nor the message channel: the shell's page is
  // not the application and must not be able to speak as it.
  withhold_page_content();
  // No base address: the document is about:blank, so it is no site's (a base
  // of `url` would give it that site's origin). `url` keeps its history entry.
  webkit_web_view_load_alternate_html(view_, html.c_str(), url.c_str(), nullptr);
}

void WindowGtk::go_back() {
  assert_main_thread("go_back");
  if (view_) webkit_web_view_go_back(view_);
}

void WindowGtk::go_forward() {
  assert_main_thread("go_forward");
  if (view_) webkit_web_view_go_forward(view_);
}

// ---- signal handlers ----

gboolean WindowGtk::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // TRUE keeps the window; FALSE lets GTK destroy it.
  return static_cast<WindowGtk*>(self)->events_.on_close_requested() ? TRUE : FALSE;
}

void WindowGtk::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  self->window_ = nullptr;
  if (self->view_) g_object_set_data(G_OBJECT(self->view_), kWindowKey, nullptr);
  self->app_.unregister_window(self);
  self->events_.on_destroyed();
}

gboolean WindowGtk::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  static_cast<WindowGtk*>(data)->user_action_++;
  // The page sees every key first. WebKit re-sends the keys the page left
  // unhandled to the toplevel; only on that pass does propagation fail and the
  // menu accelerators get their turn. Returning FALSE here would let GTK's
  // default handler send the key to the page again, endlessly.
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  gtk_window_activate_key(window, event);
  return TRUE;
}

gboolean WindowGtk::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string url = uri ? uri : "";
      const bool allowed =
          type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION
              ? self->events_.on_navigation(
                    {url, webkit_navigation_action_is_user_gesture(action) ? self->user_action_ : 0,
                     webkit_navigation_action_is_redirect(action) != FALSE})
              : self->events_.on_new_window(url);
      // Leaving the shell's page (a link, going back): decided before the
      // navigation goes on. The shell's page's own load is decided while pending.
      if (allowed && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
          self->builtin_load_ != BuiltinLoad::Pending) {
        self->leave_builtin_page();
      }
      if (allowed) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response_decision)) return FALSE;
      const char* uri = webkit_uri_response_get_uri(
          webkit_response_policy_decision_get_response(response_decision));
      // WebKit's default for an undisplayable type is to stop the load silently.
      if (!self->events_.on_undisplayable_response(uri ? uri : "")) return FALSE;
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    default: return FALSE;
  }
}

GtkWidget* WindowGtk::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // Script-opened windows arrive here without a NEW_WINDOW_ACTION decision.
  // This platform only declines: returning null opens nothing.
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  static_cast<WindowGtk*>(data)->events_.on_new_window(uri ? uri : "");
  return nullptr;
}

// Emitted for a frame's print call, not for the print command's own operation.
gboolean WindowGtk::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  return !static_cast<WindowGtk*>(data)->events_.on_print_request();
}

void WindowGtk::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  // Shown from load-failed, the shell's page loads after the failed load's own
  // FINISHED: it is over once a commit has been followed by a finish.
  switch (self->builtin_load_) {
    case BuiltinLoad::None: break;
    case BuiltinLoad::Pending:
      if (event == WEBKIT_LOAD_COMMITTED) self->builtin_load_ = BuiltinLoad::Committed;
      return;
    case BuiltinLoad::Committed:
      if (event == WEBKIT_LOAD_FINISHED) self->builtin_load_ = BuiltinLoad::None;
      return;
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_COMMITTED) {
    self->events_.on_load(platform::LoadEvent::Committed, uri ? uri : "");
  } else if (event == WEBKIT_LOAD_FINISHED) {
    self->events_.on_load(platform::LoadEvent::Finished, uri ? uri : "");
  }
}

gboolean WindowGtk::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                   gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  if (self->builtin_load_ != BuiltinLoad::None) {
    self->builtin_load_ = BuiltinLoad::None;
    return FALSE;
  }
  platform::LoadFailure failure = platform::LoadFailure::Network;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    failure = platform::LoadFailure::Cancelled;
  } else if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
             error->domain == WEBKIT_DOWNLOAD_ERROR ||
             g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
             g_error_matches(error, WEBKIT_NETWORK_ERROR,
                             WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)) {
    failure = platform::LoadFailure::Other;
  }
  // A handshake that failed for reasons other than the certificate's.
  platform::CertificateProblems problems;
  if (error->domain == G_TLS_ERROR) {
    failure = platform::LoadFailure::Certificate;
    problems.other = true;
  }
  // Everything else (GIO, resolver, transport errors) is the network's.
  return self->events_.on_load_failed(uri ? uri : "", {failure, problems}) ? TRUE : FALSE;
}

gboolean WindowGtk::on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                  GTlsCertificateFlags flags, gpointer data) {
  // Unhandled, WebKit goes on to report a plain load failure.
  platform::CertificateProblems problems;
  problems.unknown_issuer = flags & G_TLS_CERTIFICATE_UNKNOWN_CA;
  problems.bad_identity = flags & G_TLS_CERTIFICATE_BAD_IDENTITY;
  problems.not_yet_valid = flags & G_TLS_CERTIFICATE_NOT_ACTIVATED;
  problems.expired = flags & G_TLS_CERTIFICATE_EXPIRED;
  problems.revoked = flags & G_TLS_CERTIFICATE_REVOKED;
  problems.insecure = flags & G_TLS_CERTIFICATE_INSECURE;
  problems.other = flags & G_TLS_CERTIFICATE_GENERIC_ERROR;
  auto* self = static_cast<WindowGtk*>(data);
  return self->events_.on_load_failed(uri ? uri : "",
                                      {platform::LoadFailure::Certificate, problems})
             ? TRUE
             : FALSE;
}

void WindowGtk::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
  // A reload that we asked for ourselves is no crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static_cast<WindowGtk*>(data)->events_.on_web_process_terminated();
}

gboolean WindowGtk::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type == GDK_BUTTON_PRESS) static_cast<WindowGtk*>(data)->user_action_++;
  return FALSE;
}

void WindowGtk::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    // As bytes: a C string would end at the first NUL the page put in.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.emplace(data_bytes ? data_bytes : "", size);
    g_bytes_unref(bytes);
  }
  // WebKitGTK does not say which frame posted; the main frame's address is the best known.
  guarded("script message",
          [&] { self->events_.on_script_message(self->current_url(), std::move(text)); });
}

void WindowGtk::on_frame_input(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  auto input = parse_frame_input(text.get());
  if (!input) return;
  input->user_action = self->user_action_;
  guarded("frame input", [&] { self->events_.on_frame_input(*input); });
}

gboolean WindowGtk::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult*, gpointer data) {
  const platform::ContextMenuOffers& offers = static_cast<WindowGtk*>(data)->setup_.context_menu;
  auto left_out = [&offers](WebKitContextMenuAction action) {
    switch (action) {
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return !offers.new_windows;
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return !offers.developer_tools;
      default: return false;
    }
  };
  // Walks a copy: removing items changes the menu's own list. Separators that
  // would end up first, last or next to another are dropped too.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  bool separator_allowed = false;
  WebKitContextMenuItem* pending_separator = nullptr;
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      if (!separator_allowed || pending_separator) {
        webkit_context_menu_remove(menu, item);
      } else {
        pending_separator = item;
      }
    } else if (left_out(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
    } else {
      separator_allowed = true;
      pending_separator = nullptr;
    }
  }
  if (pending_separator) webkit_context_menu_remove(menu, pending_separator);
  g_list_free(items);
  return FALSE;
}

}  // namespace velmar::gtk
