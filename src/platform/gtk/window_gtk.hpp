// WindowGtk: one native window with its web view, the menu bar above it.
// Defined by concern: window_gtk.cpp (the window), web_view_gtk.cpp (the
// WebView), navigation_gtk.cpp (navigation and load reports) and
// window_input_gtk.cpp (keys and presses).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/consent_gtk.hpp"
#include "platform/gtk/file_drag_gtk.hpp"
#include "platform/gtk/fullscreen_gtk.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/input_method_gtk.hpp"
#include "platform/gtk/paste_gtk.hpp"
#include "platform/gtk/side_buttons_gtk.hpp"
#include "platform/gtk/window_control_gtk.hpp"
#include "platform/gtk/window_state_gtk.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class GtkApp;

// The world of UserScript::shell_world scripts and evaluate_in_shell_world.
inline constexpr const char* kShellWorld = "velmar-shell";

class WindowGtk final : public platform::Window, private platform::WebView {
 public:
  static Result<std::unique_ptr<platform::Window>> create(GtkApp& app, WebKitWebContext* context,
                                                          const platform::WindowSetup& setup,
                                                          platform::WindowEvents& events);
  ~WindowGtk() override;

  // The window that owns a web view, or null once it is being torn down.
  static WindowGtk* from_web_view(WebKitWebView* view);

  platform::WindowEvents& events() { return events_; }
  const std::string& label() const { return setup_.window.label; }
  WebKitWebView* web_view_widget() const { return view_; }
  void perform(platform::StandardAction action);

  // platform::Window
  platform::WebView& web_view() override { return *this; }
  void present() override;
  void request_close() override;
  void destroy() override;
  platform::WindowControl& control() override { return *control_; }
  void confirm(const platform::Confirmation& question,
               std::function<void(bool accepted)> answer) override;
  void show_capture_notice(const std::optional<platform::CaptureNotice>& notice) override;

 private:
  WindowGtk(GtkApp& app, platform::WindowEvents& events, const platform::WindowSetup& setup);
  Result<void> build(WebKitWebContext* context);
  void apply_window_settings();
  void connect_signals();
  // The page scripts and the message channel: given to every page,
  // withheld from the shell's own.
  void give_page_content();
  // The main frame's posts to the message channel reach it through a script
  // world of the shell's own (scripts/message_relay.js).
  void install_message_relay();
  void withhold_page_content();
  void leave_builtin_page();

  // platform::WebView
  void load(const std::string& url) override;
  void reload() override;
  std::string current_url() const override;
  void evaluate(const std::string& script,
                std::function<void(std::optional<std::string>)> done) override;
  void evaluate_in_shell_world(const std::string& script,
                               std::function<void(std::optional<std::string>)> done) override;
  void evaluate_in(const char* world, const std::string& script,
                   std::function<void(std::optional<std::string>)> done);
  void go_back() override;
  void go_forward() override;
  void show_builtin_page(const std::string& html, const std::string& url) override;
  void stop_capture() override;

  // Signal handlers.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
  static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                gpointer self);
  static void on_uri_changed(WebKitWebView*, GParamSpec*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton*, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_frame_input(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer self);

  GtkApp& app_;
  platform::WindowEvents& events_;
  platform::WindowSetup setup_;
  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;
  GtkAccelGroup* accel_group_ = nullptr;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
  };
  std::vector<std::unique_ptr<WebKitUserScript, UserScriptUnref>> page_scripts_;
  bool page_content_withheld_ = true;  // until build() gives it
  std::vector<SignalConnection> signals_;
  // The shell's own page is loading: its load events are not the site's.
  enum class BuiltinLoad { None, Pending, Committed };
  BuiltinLoad builtin_load_ = BuiltinLoad::None;
  // Counts presses of keys and buttons: which user action a gesture came from.
  unsigned long user_action_ = 1;

  std::unique_ptr<ConsentSource> consent_;
  std::unique_ptr<FileDragTarget> file_drags_;
  std::unique_ptr<FullScreenMenuBar> full_screen_;
  std::unique_ptr<SideButtonSource> side_buttons_;
  std::unique_ptr<CompositionKeeper> composition_;
  std::unique_ptr<PasteGate> paste_;
  std::unique_ptr<WindowStateWatcher> window_state_;
  std::unique_ptr<WindowControlGtk> control_;
};

}  // namespace velmar::gtk
