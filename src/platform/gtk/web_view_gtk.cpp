// WindowGtk as the shell's WebView: loads, scripts, the shell's own pages,
// the page scripts and message channel, and the context menu's entries.
#include "platform/gtk/frame_input_gtk.hpp"
#include "platform/gtk/log_gtk.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/window_gtk.hpp"
#include "velmar_platform_gtk_scripts/gtk_scripts.hpp"

namespace velmar::gtk {
namespace {

// The message channel's world: page scripts, in the unnamed world, cannot
// reach its handler.
constexpr const char* kMessageWorld = "velmar-message";

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

void WindowGtk::install_message_relay() {
  // The channel's name as a script string: the shell chooses it, and it is a
  // plain word, but a quote in it must not end the literal.
  GCharPtr name(g_strescape(setup_.message_channel.c_str(), nullptr));
  const std::string source = replace_all(std::string(scripts::message_relay_text()),
                                         "__CHANNEL__", "\"" + std::string(name.get()) + "\"");
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kMessageWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), script);
  webkit_user_script_unref(script);
}

void WindowGtk::give_page_content() {
  for (const auto& script : page_scripts_) {
    webkit_user_content_manager_add_script(content_manager_.get(), script.get());
  }
  if (!setup_.message_channel.empty()) {
    webkit_user_content_manager_register_script_message_handler_in_world(
        content_manager_.get(), setup_.message_channel.c_str(), kMessageWorld);
  }
  page_content_withheld_ = false;
}

void WindowGtk::withhold_page_content() {
  if (page_content_withheld_) return;
  for (const auto& script : page_scripts_) {
    webkit_user_content_manager_remove_script(content_manager_.get(), script.get());
  }
  if (!setup_.message_channel.empty()) {
    webkit_user_content_manager_unregister_script_message_handler_in_world(
        content_manager_.get(), setup_.message_channel.c_str(), kMessageWorld);
  }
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
  evaluate_in(nullptr, script, std::move(done));
}

void WindowGtk::evaluate_in_shell_world(const std::string& script,
                                        std::function<void(std::optional<std::string>)> done) {
  assert_main_thread("evaluate_in_shell_world");
  evaluate_in(kShellWorld, script, std::move(done));
}

void WindowGtk::evaluate_in(const char* world, const std::string& script,
                            std::function<void(std::optional<std::string>)> done) {
  if (!view_) return;
  if (!done) {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, world, nullptr, nullptr, nullptr,
                                        nullptr);
    return;
  }
  auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, world, nullptr, nullptr,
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

void WindowGtk::stop_capture() {
  assert_main_thread("stop_capture");
  if (view_ && consent_) consent_->stop_capture();
}

void WindowGtk::go_back() {
  assert_main_thread("go_back");
  if (view_) webkit_web_view_go_back(view_);
}

void WindowGtk::go_forward() {
  assert_main_thread("go_forward");
  if (view_) webkit_web_view_go_forward(view_);
}

void WindowGtk::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer data) {
  auto* self = static_cast<WindowGtk*>(data);
  // Only the relay posts here: [the main frame's address, the value posted].
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_array(message)) return;
  GObjectPtr<JSCValue> address(jsc_value_object_get_property_at_index(message, 0));
  GObjectPtr<JSCValue> value(jsc_value_object_get_property_at_index(message, 1));
  if (!address || !jsc_value_is_string(address.get()) || !value) return;
  GCharPtr frame_url(jsc_value_to_string(address.get()));
  std::optional<std::string> text;
  if (jsc_value_is_string(value.get())) {
    // As bytes: a C string would end at the first NUL the page put in.
    GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
    gsize size = 0;
    const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.emplace(data_bytes ? data_bytes : "", size);
    g_bytes_unref(bytes);
  }
  guarded("script message", [&] {
    self->events_.on_script_message(frame_url.get() ? frame_url.get() : "", std::move(text));
  });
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
