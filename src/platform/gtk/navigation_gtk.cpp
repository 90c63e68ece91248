// WindowGtk's navigation, new-window, print, load and content-process
// signals, translated into WindowEvents.
#include "platform/gtk/window_gtk.hpp"

namespace velmar::gtk {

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
  const bool cancelled =
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (self->builtin_load_ != BuiltinLoad::None) {
    // The load the shell's page replaces may report its cancellation while
    // that page loads; WebKit's default would draw its error text over it.
    if (cancelled) return TRUE;
    self->builtin_load_ = BuiltinLoad::None;
    return FALSE;
  }
  platform::LoadFailure failure = platform::LoadFailure::Network;
  if (cancelled) {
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

void WindowGtk::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  // Emptied once the web process has died (after its termination report).
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && *uri) static_cast<WindowGtk*>(data)->events_.on_address_changed(uri);
}

void WindowGtk::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
  // A reload that we asked for ourselves is no crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static_cast<WindowGtk*>(data)->events_.on_web_process_terminated();
}

}  // namespace velmar::gtk
