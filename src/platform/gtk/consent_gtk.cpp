// WebKit's permission requests and queries as plain reports; the answers and
// the capture notice carried out.
#include "platform/gtk/consent_gtk.hpp"

#include <memory>
#include <string>

#include "platform/gtk/log_gtk.hpp"

namespace velmar::gtk {
namespace {

// A request the shell answers now or later. Dropped unanswered (the shell let
// go of it, the window went away), it is denied: WebKit would otherwise keep
// the page's promise pending.
class PendingRequest {
 public:
  // The signal lends the request only for the length of its handler, so a reference is kept for an
  // answer that comes later.
  explicit PendingRequest(WebKitPermissionRequest* request) : request_(retain(request)) {}
  // A copy would deny the request as soon as it was destroyed, even with the original still
  // waiting for its answer.
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() { give(false); }

  void give(bool allowed) {
    // The first answer counts. After give(true) the pointer is empty, so the give(false) from the
    // destructor returns here and does not touch the request.
    if (!request_) return;
    if (allowed) {
      webkit_permission_request_allow(request_.get());
    } else {
      webkit_permission_request_deny(request_.get());
    }
    request_.reset();
  }

 private:
  GObjectPtr<WebKitPermissionRequest> request_;
};

// Tests the request's GObject type and copies out what the shell needs, so no WebKit type reaches
// it. An empty result means the request is not to be answered here.
std::optional<platform::ConsentRequest> translate(WebKitPermissionRequest* request) {
  using Kind = platform::ConsentRequest::Kind;
  platform::ConsentRequest plain;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return std::nullopt;  // notifications_gtk
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    plain.kind = Kind::Capture;
    // One request can cover several devices: a page asking for video and audio together sets both
    // camera and microphone, and a single answer settles both.
    plain.camera = webkit_user_media_permission_is_for_video_device(media);
    plain.microphone = webkit_user_media_permission_is_for_audio_device(media);
    plain.screen = webkit_user_media_permission_is_for_display_device(media);
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    plain.kind = Kind::Location;
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    plain.kind = Kind::ClipboardRead;
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    plain.kind = Kind::DeviceNames;
  } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    plain.kind = Kind::PointerLock;
  } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    auto* access = WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request);
    plain.kind = Kind::StorageAccess;
    // Either domain may be null and then reads "?". With login.example embedded in news.example
    // the detail is "login.example in news.example"; without the first it is "? in news.example".
    const char* asking =
        webkit_website_data_access_permission_request_get_requesting_domain(access);
    const char* page = webkit_website_data_access_permission_request_get_current_domain(access);
    plain.detail = std::string(asking ? asking : "?") + " in " + (page ? page : "?");
  } else if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) {
    const char* name = webkit_install_missing_media_plugins_permission_request_get_description(
        WEBKIT_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request));
    plain.kind = Kind::MissingCodec;
    plain.detail = name ? name : "an unnamed format";
  } else {
    // Types not listed above are still reported, so the shell decides on them too.
    plain.kind = Kind::Other;
  }
  return plain;
}

// Muted still counts as live: the page holds the device and may unmute it.
bool live(WebKitMediaCaptureState state) { return state != WEBKIT_MEDIA_CAPTURE_STATE_NONE; }

}  // namespace

// Keeps view and events without owning them. Handlers receive this object as their data pointer,
// so it must not move, and events has to outlive it.
ConsentSource::ConsentSource(WebKitWebView* view, platform::WindowEvents& events)
    : view_(view), events_(events) {
  // A new widget starts with a floating reference. Sinking it makes the reference ours, and the
  // container that packs the bar adds its own.
  bar_ = GTK_WIDGET(g_object_ref_sink(gtk_info_bar_new()));
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
  message_ = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(message_), 0);
  gtk_label_set_line_wrap(GTK_LABEL(message_), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), message_);
  stop_ = gtk_button_new_with_label("");
  // The response id ties the button to on_response, which reacts to this id alone.
  gtk_info_bar_add_action_widget(GTK_INFO_BAR(bar_), stop_, GTK_RESPONSE_CLOSE);
  // The children are shown one by one because show_all will skip the bar; show_notice then needs
  // to show only the bar itself.
  gtk_widget_show(message_);
  gtk_widget_show(stop_);
  // The window's show_all leaves it hidden until a device is live.
  gtk_widget_set_no_show_all(bar_, TRUE);

  signals_.push_back(connect(bar_, "response", on_response, this));
  signals_.push_back(connect(view_, "permission-request", on_permission_request, this));
  signals_.push_back(connect(view_, "query-permission-state", on_query, this));
  // The three properties share a handler that rereads all of them, so it need not know which one
  // changed.
  for (const char* property : {"notify::camera-capture-state", "notify::microphone-capture-state",
                               "notify::display-capture-state"}) {
    signals_.push_back(connect(view_, property, on_capture_state, this));
  }
}

ConsentSource::~ConsentSource() {
  // Disconnect before anything else goes: left to the member's own destructor, this would happen
  // after the bar's reference was given up.
  signals_.clear();
  g_object_unref(bar_);
}

void ConsentSource::show_notice(const std::optional<platform::CaptureNotice>& notice) {
  if (!notice) {
    gtk_widget_hide(bar_);
    return;
  }
  // Plain text: the host is the configuration's, but never markup either way.
  gtk_label_set_text(GTK_LABEL(message_), notice->message.c_str());
  gtk_button_set_label(GTK_BUTTON(stop_), notice->stop_label.c_str());
  gtk_widget_show(bar_);
}

// Touches only devices that are live or muted. The resulting property changes come back through
// on_capture_state, which is how the shell learns that capture ended.
void ConsentSource::stop_capture() {
  // Once NONE, a device's state cannot change back: the page must ask again.
  if (live(webkit_web_view_get_camera_capture_state(view_))) {
    webkit_web_view_set_camera_capture_state(view_, WEBKIT_MEDIA_CAPTURE_STATE_NONE);
  }
  if (live(webkit_web_view_get_microphone_capture_state(view_))) {
    webkit_web_view_set_microphone_capture_state(view_, WEBKIT_MEDIA_CAPTURE_STATE_NONE);
  }
  if (live(webkit_web_view_get_display_capture_state(view_))) {
    webkit_web_view_set_display_capture_state(view_, WEBKIT_MEDIA_CAPTURE_STATE_NONE);
  }
}

gboolean ConsentSource::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                              gpointer data) {
  auto* self = static_cast<ConsentSource*>(data);
  const auto plain = translate(request);
  // FALSE lets the signal go on to other handlers, as notification requests need.
  if (!plain) return FALSE;
  // Shared because std::function must be copyable and PendingRequest is not. When the last copy of
  // the callback goes unanswered, the destructor denies; if the shell keeps none, that happens
  // before this handler returns.
  auto pending = std::make_shared<PendingRequest>(request);
  guarded("permission request", [&] {
    self->events_.on_consent_request(*plain, [pending](bool allowed) { pending->give(allowed); });
  });
  // Claims the request even though the answer may still be to come; WebKit waits for allow or
  // deny.
  return TRUE;
}

gboolean ConsentSource::on_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  auto* self = static_cast<ConsentSource*>(data);
  const char* name = webkit_permission_state_query_get_name(query);
  WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
  // The text form can be null, as for an opaque origin, and is then reported as "null", the way
  // the web platform writes such an origin.
  GCharPtr origin_text(origin ? webkit_security_origin_to_string(origin) : nullptr);
  std::optional<platform::ConsentState> state;
  guarded("permission query", [&] {
    state =
        self->events_.on_consent_query(name ? name : "", origin_text ? origin_text.get() : "null");
  });
  // No opinion from the shell: the query is left to other handlers or WebKit's default.
  if (!state) return FALSE;
  switch (*state) {
    case platform::ConsentState::Prompt:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_PROMPT);
      break;
    case platform::ConsentState::Granted:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
      break;
    case platform::ConsentState::Denied:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
      break;
  }
  return TRUE;
}

void ConsentSource::on_capture_state(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<ConsentSource*>(data);
  const platform::CaptureState now{
      .camera = live(webkit_web_view_get_camera_capture_state(self->view_)),
      .microphone = live(webkit_web_view_get_microphone_capture_state(self->view_)),
      .screen = live(webkit_web_view_get_display_capture_state(self->view_)),
  };
  // A notification need not change the outcome. A camera going from active to muted stays live, so
  // the state compares equal and nothing is reported.
  if (now == self->live_) return;
  // Stored before the report: if the receiver stops capture from inside it, a nested notification
  // compares against the new state, not the old one.
  self->live_ = now;
  guarded("capture state", [&] { self->events_.on_capture_changed(now); });
}

void ConsentSource::on_response(GtkInfoBar*, int response, gpointer data) {
  if (response != GTK_RESPONSE_CLOSE) return;
  auto* self = static_cast<ConsentSource*>(data);
  // Only passes the wish on. Capture ends when stop_capture is called, and the bar stays until
  // show_notice hides it.
  guarded("stopping capture", [&] { self->events_.on_capture_stop_requested(); });
}

}  // namespace velmar::gtk
