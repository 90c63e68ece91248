// WindowGtk, the window: a GtkWindow holding the menu bar and a
// WebKitWebView, made from WindowOptions and WebViewOptions. The web view's
// own interface is in web_view_gtk.cpp, its navigation and load reports in
// navigation_gtk.cpp, keys and presses in window_input_gtk.cpp.
#include "platform/gtk/window_gtk.hpp"

#include <cstring>

#include "base/trace.hpp"
#include "platform/gtk/app_gtk.hpp"
#include "platform/gtk/confirmation_gtk.hpp"
#include "platform/gtk/frame_input_gtk.hpp"
#include "platform/gtk/log_gtk.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/menu_gtk.hpp"
#include "platform/gtk/notifications_gtk.hpp"
#include "platform/gtk/window_icon_gtk.hpp"

namespace velmar::gtk {
namespace {

// Key under which a web view carries a pointer to its WindowGtk. build() sets it, and on_destroy
// or the destructor clears it.
constexpr const char* kWindowKey = "velmar-window";

}  // namespace

// The setup is copied, but the app and the events are held by reference and must outlive the
// window. No widget exists until build() has run.
WindowGtk::WindowGtk(GtkApp& app, platform::WindowEvents& events,
                     const platform::WindowSetup& setup)
    : app_(app), events_(events), setup_(setup) {}

Result<std::unique_ptr<platform::Window>> WindowGtk::create(GtkApp& app, WebKitWebContext* context,
                                                            const platform::WindowSetup& setup,
                                                            platform::WindowEvents& events) {
  // The constructor is private, so std::make_unique can't call it. If build() reports an error,
  // the destructor cleans up whatever was made, which is why it checks its pointers.
  std::unique_ptr<WindowGtk> window(new WindowGtk(app, events, setup));
  if (auto built = window->build(context); !built) return fail(built.error());
  return std::unique_ptr<platform::Window>(std::move(window));
}

WindowGtk* WindowGtk::from_web_view(WebKitWebView* view) {
  // A view without the key also gives null, so callers must expect null for a window that is
  // closing.
  return view ? static_cast<WindowGtk*>(g_object_get_data(G_OBJECT(view), kWindowKey)) : nullptr;
}

// The order matters throughout: scripts and policies before the view that is constructed with
// them, the view before the window's contents, every signal before the first navigation, and
// showing the window last.
Result<void> WindowGtk::build(WebKitWebContext* context) {
  const platform::WindowOptions& options = setup_.window;
  const platform::WebViewOptions& web = setup_.web_view;

  content_manager_.reset(webkit_user_content_manager_new());
  // The script objects are only made here and stay owned by page_scripts_. They are injected at
  // document start, before the page's own scripts run.
  for (const auto& script : setup_.scripts) {
    const auto frames = script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                               : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    // The page's own world has no name, and new_for_world takes none.
    page_scripts_.emplace_back(
        script.shell_world
            ? webkit_user_script_new_for_world(script.source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               kShellWorld, nullptr, nullptr)
            : webkit_user_script_new(script.source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr));
  }
  // Without a channel name there is neither a handler nor a relay. The name is the signal's
  // detail, so only messages posted to this channel reach on_script_message.
  if (!setup_.message_channel.empty()) {
    signals_.push_back(connect(content_manager_.get(),
                               ("script-message-received::" + setup_.message_channel).c_str(),
                               on_script_message, this));
    install_message_relay();
  }
  // This follows the connection above, so that the channel's signal already has its handler when
  // pages are given the channel.
  give_page_content();
  signals_.push_back(
      connect(content_manager_.get(),
              (std::string("script-message-received::") + kFrameInputHandler).c_str(),
              on_frame_input, this));
  install_frame_input_script(content_manager_.get());

  // Autoplay can only be chosen when the web view is constructed.
  GObjectPtr<WebKitWebsitePolicies> policies(webkit_website_policies_new_with_policies(
      "autoplay", web.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_DENY, nullptr));
  // These properties can only be set at construction, so the content manager, context and policies
  // have to be ready by now.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager",
                                       content_manager_.get(), "web-context", context,
                                       "website-policies", policies.get(),
                                       "is-controlled-by-automation", setup_.automation, nullptr));
  // A new widget's reference is floating; sinking it makes it this object's own. The view
  // therefore survives the destruction of the window that contains it, until the destructor
  // releases it.
  g_object_ref_sink(view_);
  g_object_set_data(G_OBJECT(view_), kWindowKey, this);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Without a value WebKit keeps its default user agent.
  if (web.user_agent) webkit_settings_set_user_agent(settings, web.user_agent->c_str());
  webkit_settings_set_enable_developer_extras(settings, web.developer_tools);
  webkit_settings_set_enable_tabs_to_links(settings, web.tab_to_links);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, web.swipe_navigation);
  // This goes with the autoplay policy given at construction, so both follow the same option.
  webkit_settings_set_media_playback_requires_user_gesture(settings, !web.autoplay);
  // This drops scripts from the page's markup only; running scripts through the WebKit API stays
  // possible.
  webkit_settings_set_enable_javascript_markup(settings, web.javascript);
  webkit_settings_set_enable_media_stream(settings, web.media_streams);
  webkit_settings_set_enable_webrtc(settings, web.webrtc);
  webkit_settings_set_enable_mock_capture_devices(settings, web.mock_capture_devices);
  if (web.background) {
    const Color& c = *web.background;
    // GdkRGBA takes channels from 0 to 1, so 51 becomes 0.2 and 255 becomes 1.
    const GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    webkit_web_view_set_background_color(view_, &rgba);
  }

  trace::mark("web view made");
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Without an application menu there is no bar, no accelerator group and no full-screen handling
  // of the bar, and accel_group_ stays null.
  if (const platform::Menu* menu = app_.menu()) {
    accel_group_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel_group_);
    GtkWidget* bar = platform::build_menu_bar(
        *menu, accel_group_, [this](platform::StandardAction action) { perform(action); });
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    full_screen_ = std::make_unique<FullScreenMenuBar>(window_, bar);
  }
  trace::mark("menu bar built");
  // Between the menu bar and the page: where the user looks, and out of the
  // page's reach (it can neither draw over it nor hide it).
  consent_ = std::make_unique<ConsentSource>(view_, events_);
  gtk_box_pack_start(GTK_BOX(box), consent_->notice_bar(), FALSE, FALSE, 0);
  // The view alone expands and fills, so it gets all the height the bars leave.
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  // The control has to exist before apply_window_settings, which sets the size limits through it.
  control_ = std::make_unique<WindowControlGtk>(window_, view_, setup_.window);
  apply_window_settings();
  connect_signals();
  watch_notifications(view_, app_.identity());
  app_.register_window(this);
  // The navigation starts before the window is shown: mapping it and
  // realizing the menu bar then overlap the web processes' start.
  if (setup_.url != "about:blank") webkit_web_view_load_uri(view_, setup_.url.c_str());
  trace::mark("navigation requested");
  // Scaling the icon to every size takes milliseconds: after the navigation
  // has started, still before the window is mapped.
  if (setup_.window.icon) {
    set_window_icons(GTK_WINDOW(window_), *setup_.window.icon);
    // The window's pixbufs now hold its icon; a second megabyte of pixels
    // would only sit here.
    setup_.window.icon.reset();
  }

  if (options.visible) {
    gtk_widget_show_all(window_);
    if (options.focus) gtk_window_present(GTK_WINDOW(window_));
  } else {
    // The contents are shown even though the window stays hidden. Action::Show later calls
    // gtk_widget_show, which doesn't reach children, so without this the window would come up
    // empty.
    gtk_widget_show_all(box);
  }
  // GTK remembers this request for a window that isn't shown yet and applies it when the window is
  // mapped.
  if (options.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  trace::mark("window shown");
  return {};
}

void WindowGtk::apply_window_settings() {
  const platform::WindowOptions& options = setup_.window;
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, options.title.c_str());
  // Sizes and positions in the options are logical points and are passed on without scaling,
  // unlike the device pixels WindowControlGtk takes.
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
  // A window that can't take focus must not ask for it when it appears, whatever the focus option
  // says.
  gtk_window_set_focus_on_map(window, options.focus && options.focusable);
  if (options.on_all_workspaces) gtk_window_stick(window);
  if (options.fullscreen) gtk_window_fullscreen(window);
  if (options.window_class) {
    // GTK 3 marks this call as deprecated, so the warning is silenced for it alone.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window, options.window_class->c_str(), options.window_class->c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (options.background) {
    const Color& c = *options.background;
    // Opacity in thousandths, written without the locale's decimal separator.
    const int milli = c.alpha * 1000 / 255;
    // Adding 1000 and cutting off the first digit keeps leading zeros. Alpha 5 gives 19
    // thousandths, 1019, then "019", so the rule reads 0.019; alpha 255 gives 1000 and reads
    // 1.000.
    const std::string fraction = std::to_string(1000 + milli % 1000).substr(1);
    const std::string rule = "window { background-color: rgba(" + std::to_string(c.red) + "," +
                             std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
                             std::to_string(milli / 1000) + "." + fraction + "); }";
    // The provider is added to this window's own style context, so the rule leaves other windows
    // alone. The context keeps its own reference after the pointer here lets go.
    GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // Unset leaves the theme preference as it is. As the setting is shared, the last window to set
  // it decides for all.
  if (options.dark) {
    // GTK 3 chooses dark or light per application, not per window.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *options.dark,
                 nullptr);
  }
  if (options.parent) {
    // The parent is found by label. One whose GTK window is already gone is passed over, and
    // without a match the window simply has no parent.
    for (WindowGtk* other : app_.windows()) {
      if (other->label() == *options.parent && other->window_) {
        gtk_window_set_transient_for(window, GTK_WINDOW(other->window_));
      }
    }
  }
  if (!options.minimizable || !options.maximizable) {
    // Window-manager functions can only be set once the GdkWindow exists.
    g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                       // This runs when the window is realized, after this method has returned, so
                       // it reads the options from the object's own copy rather than from the
                       // local reference.
                       const auto& o = static_cast<WindowGtk*>(self)->setup_.window;
                       int functions =
                           GDK_FUNC_ALL;  // with ALL set, the listed functions are removed
                       // With both options off the value is ALL, MINIMIZE and MAXIMIZE together,
                       // which leaves every function except those two.
                       if (!o.minimizable) functions |= GDK_FUNC_MINIMIZE;
                       if (!o.maximizable) functions |= GDK_FUNC_MAXIMIZE;
                       gdk_window_set_functions(gtk_widget_get_window(widget),
                                                static_cast<GdkWMFunction>(functions));
                     }),
                     this);
  }
}

// The connections are kept in signals_, so the destructor can drop them all before it takes the
// widgets apart.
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
  signals_.push_back(connect(view_, "notify::uri", on_uri_changed, this));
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
  paste_ = std::make_unique<PasteGate>(view_, events_);
  window_state_ = std::make_unique<WindowStateWatcher>(window_, events_);
  // Without this option no drag target is made, and file_drags_ stays null.
  if (setup_.window.file_drops) {
    file_drags_ = std::make_unique<FileDragTarget>(
        GTK_WIDGET(view_), [this](const platform::FileDrag& drag) { events_.on_file_drag(drag); });
  }
}

WindowGtk::~WindowGtk() {
  // The handlers go first: otherwise destroying the window below would run on_destroy and report
  // on_destroyed from within the destructor.
  signals_.clear();
  // The helpers were given the view or the window, so they are released while both still exist.
  file_drags_.reset();
  consent_.reset();
  full_screen_.reset();
  side_buttons_.reset();
  composition_.reset();
  paste_.reset();
  window_state_.reset();
  // If GTK destroyed the window earlier, on_destroy has already made this call, so it can come
  // twice for one window.
  app_.unregister_window(this);
  if (view_) {
    // Cleared before the widgets go, so that from_web_view can't return a half-destroyed object
    // during the teardown.
    g_object_set_data(G_OBJECT(view_), kWindowKey, nullptr);
  }
  // Null here means that on_destroy ran before. The view is released after the window, through the
  // reference build() took.
  if (window_) gtk_widget_destroy(window_);
  if (view_) g_object_unref(view_);
  if (accel_group_) g_object_unref(accel_group_);
}

void WindowGtk::present() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

void WindowGtk::confirm(const platform::Confirmation& question,
                        std::function<void(bool accepted)> answer) {
  // With no window to ask in, the answer is a refusal, given before this call returns. Callers
  // must be ready for the callback to run at once.
  if (!window_) {
    answer(false);
    return;
  }
  show_confirmation(GTK_WINDOW(window_), question, std::move(answer));
}

void WindowGtk::show_capture_notice(const std::optional<platform::CaptureNotice>& notice) {
  // The source is missing until build() has made it, and a notice is then dropped.
  if (consent_) consent_->show_notice(notice);
}

void WindowGtk::request_close() {
  // Sends the same delete event as the close button.
  if (window_) gtk_window_close(GTK_WINDOW(window_));
}

void WindowGtk::destroy() {
  // Unlike request_close, this doesn't ask on_close_requested. on_destroy sets window_ to null, so
  // a second call does nothing.
  if (window_) gtk_widget_destroy(window_);
}

void WindowGtk::perform(platform::StandardAction action) {
  if (!window_) return;
  switch (action) {
    case platform::StandardAction::CloseWindow: request_close(); break;
    case platform::StandardAction::Quit: app_.quit_requested(); break;
    case platform::StandardAction::Paste:
      // Only a paste meant for the page goes through the gate. With the focus on another widget
      // the action falls through and is handled like the other standard actions.
      if (paste_ && view_ && gtk_window_get_focus(GTK_WINDOW(window_)) == GTK_WIDGET(view_)) {
        paste_->paste_from_menu();
        break;
      }
      [[fallthrough]];
    default:
      // The about details come from the menu, so without a menu these actions do nothing.
      if (const platform::Menu* menu = app_.menu()) {
        platform::perform_window_action(GTK_WINDOW(window_), action, menu->about);
      }
      break;
  }
}

gboolean WindowGtk::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // TRUE keeps the window; FALSE lets GTK destroy it.
  return static_cast<WindowGtk*>(self)->events_.on_close_requested() ? TRUE : FALSE;
}

void WindowGtk::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  // This is null from here on, which turns present, request_close, destroy and perform into no-ops
  // and makes confirm answer false.
  self->window_ = nullptr;
  if (self->view_) g_object_set_data(G_OBJECT(self->view_), kWindowKey, nullptr);
  self->app_.unregister_window(self);
  // The report comes last, when the app no longer lists the window and from_web_view no longer
  // finds it. Nothing of `self` is used afterwards.
  self->events_.on_destroyed();
}

}  // namespace velmar::gtk
