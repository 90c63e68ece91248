/* The floor of the start-up benchmark: the least a program needs to show one
   page the way the shell does (one window, one document-start script, one
   custom scheme) and nothing more.

   velmar-bench-floor [--software | --policy never|always|on-demand]
                      [--sandbox] [--size WxH] URL
   --software paints without hardware acceleration (the policy NEVER);
   --policy sets WebKit's hardware-acceleration policy, which otherwise keeps
   its default; --sandbox runs the web process in WebKit's sandbox, as velmar
   does, so its own cost shows; --size is the window's (1280x820 unless
   given), so that the latency benchmark can match velmar's web view. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

/* The shell's VELMAR_TRACE lines, for the same phases, so that the two
   programs' start-ups can be laid side by side. */
static int tracing;

static void mark(const char* phase) {
  if (!tracing) return;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  fprintf(stderr, "velmar trace: %lld +0 %s\n", (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000,
          phase);
}

static void on_scheme(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  static const char body[] = "{}";
  GInputStream* stream = g_memory_input_stream_new_from_data(body, sizeof body - 1, NULL);
  /* Readable across origins, as the shell's answers are. */
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, sizeof body - 1);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_replace(headers, "Access-Control-Allow-Headers", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_COMMITTED) mark("load committed");
  if (event == WEBKIT_LOAD_FINISHED) mark("load finished");
}

int main(int argc, char** argv) {
  gboolean sandbox = FALSE, policy_given = FALSE;
  WebKitHardwareAccelerationPolicy policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  int width = 1280, height = 820;
  for (int i = 1; i < argc - 1; ++i) {
    if (strcmp(argv[i], "--software") == 0) {
      policy_given = TRUE;
      policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    } else if (strcmp(argv[i], "--policy") == 0 && i + 2 < argc) {
      const char* name = argv[++i];
      policy_given = TRUE;
      if (strcmp(name, "never") == 0) {
        policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
      } else if (strcmp(name, "always") == 0) {
        policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
      } else if (strcmp(name, "on-demand") == 0) {
        policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
      } else {
        argc = 0;
      }
    } else if (strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
      if (sscanf(argv[++i], "%dx%d", &width, &height) != 2) argc = 0;
    } else if (strcmp(argv[i], "--sandbox") == 0) {
      sandbox = TRUE;
    } else {
      argc = 0;
    }
  }
  if (argc < 2 || argv[argc - 1][0] == '-') {
    g_printerr(
        "usage: velmar-bench-floor [--software | --policy never|always|on-demand] [--sandbox] "
        "[--size WxH] URL\n");
    return 2;
  }
  const char* trace = getenv("VELMAR_TRACE");
  tracing = trace && *trace && strcmp(trace, "0") != 0;
  mark("main");
  gtk_init(NULL, NULL);
  mark("display open");

  WebKitWebContext* context = webkit_web_context_get_default();
  /* Before the first web process. */
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "ipc", on_scheme, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new("window.floor = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                            "web-context", context, NULL));
  if (policy_given) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), policy);
  }

  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  mark("web view made");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  mark("window shown");

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[argc - 1]);
  mark("navigation requested");
  gtk_main();
  return 0;
}
