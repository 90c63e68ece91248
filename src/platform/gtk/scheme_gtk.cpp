// Custom-scheme requests. What the body stream already holds is taken at once
// (up to kInlineBody); the rest is read with asynchronous reads, so a large
// body never stalls the event loop. WebKit's stream cannot tell its length:
// each read lands in a small scratch block and is appended to the buffer the
// shell receives. Growing that buffer only copies bytes already read, never a
// zero-filled reserve, so it costs little more than the body itself.
#include "platform/gtk/scheme_gtk.hpp"

#include <array>
#include <atomic>
#include <memory>

#include "platform/gtk/app_gtk.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/log_gtk.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/window_gtk.hpp"

namespace velmar::gtk {
namespace {

constexpr gsize kReadChunk = 64 * 1024;
// Read at once, without waiting, when the stream already holds it: an invoke's
// body is complete before WebKit hands the request over.
constexpr std::size_t kInlineBody = 256 * 1024;

struct SchemeHandler {
  GtkApp* app;
  std::string scheme;
};

// A request whose body is being read.
struct BodyRead {
  SchemeHandler* handler;
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<GInputStream> stream;
  platform::HttpRequest http;
  std::array<char, kReadChunk> scratch;
};

void finish_with_error(WebKitURISchemeRequest* request, const char* message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish_request(WebKitURISchemeRequest* request, const platform::HttpResponse& response) {
  assert_main_thread("finish_request");
  const gsize size = response.body.size();
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(g_memdup2(response.body.data(), size), size, g_free));
  GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(reply.get(), response.status, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      // WebKit reads the MIME type from here, the page reads the header.
      const std::string mime = value.substr(0, value.find(';'));
      webkit_uri_scheme_response_set_content_type(reply.get(), mime.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// Hands a fully read request to the window of its web view, if it still has one.
void deliver(std::unique_ptr<BodyRead> read) {
  WebKitURISchemeRequest* request = read->request.get();
  WindowGtk* window = WindowGtk::from_web_view(webkit_uri_scheme_request_get_web_view(request));
  platform::AppEvents* app_events = read->handler->app->events();
  if (!window && !app_events) {
    // The loop has ended: nobody is left to answer.
    finish_with_error(request, "web view is gone");
    return;
  }
  platform::Responder respond =
      scheme_responder(GObjectPtr<GObject>(G_OBJECT(read->request.release())),
                       [](GObject* request, const platform::HttpResponse& response) {
                         finish_request(WEBKIT_URI_SCHEME_REQUEST(request), response);
                       });
  if (!window) {
    // The web view is being torn down: the shell answers for it.
    guarded("scheme request", [&] {
      app_events->on_orphan_scheme_request(read->handler->scheme, std::move(read->http),
                                           std::move(respond));
    });
    return;
  }
  guarded("scheme request", [&] {
    window->events().on_scheme_request(read->handler->scheme, std::move(read->http),
                                       std::move(respond));
  });
}

void read_next(std::unique_ptr<BodyRead> read);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* raw_error = nullptr;
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw_error);
  GErrorPtr error(raw_error);
  if (n < 0) {
    log::warning("reading a " + read->handler->scheme +
                 " request body failed: " + error_text(error.get()));
    finish_with_error(read->request.get(), "the request body could not be read");
    return;
  }
  if (n == 0) {
    read->stream.reset();
    deliver(std::move(read));
    return;
  }
  read->http.body.append(read->scratch.data(), static_cast<std::size_t>(n));
  read_next(std::move(read));
}

void read_next(std::unique_ptr<BodyRead> read) {
  GInputStream* stream = read->stream.get();
  char* into = read->scratch.data();
  g_input_stream_read_async(stream, into, kReadChunk, G_PRIORITY_DEFAULT, nullptr, on_read,
                            read.release());
}

// Takes what the stream has without blocking, up to kInlineBody bytes. True
// at the end of the body; false when the rest is left to the asynchronous
// reads (which also report any failure).
bool read_ready(BodyRead& read) {
  auto* stream = read.stream.get();
  if (!G_IS_POLLABLE_INPUT_STREAM(stream)) return false;
  auto* pollable = G_POLLABLE_INPUT_STREAM(stream);
  if (!g_pollable_input_stream_can_poll(pollable)) return false;
  while (read.http.body.size() < kInlineBody) {
    GError* raw_error = nullptr;
    const gssize n = g_pollable_input_stream_read_nonblocking(pollable, read.scratch.data(),
                                                              kReadChunk, nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (n == 0) return true;
    if (n < 0) return false;
    read.http.body.append(read.scratch.data(), static_cast<std::size_t>(n));
  }
  return false;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto read = std::make_unique<BodyRead>();
  read->handler = static_cast<SchemeHandler*>(data);
  read->request = retain(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  read->http.method = method ? method : "GET";
  read->http.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer list) {
          static_cast<platform::Headers*>(list)->emplace_back(name, value);
        },
        &read->http.headers);
  }
  read->stream.reset(webkit_uri_scheme_request_get_http_body(request));  // NULL: no body
  if (!read->stream || read_ready(*read)) {
    read->stream.reset();
    deliver(std::move(read));
    return;
  }
  read_next(std::move(read));
}

}  // namespace

platform::Responder scheme_responder(GObjectPtr<GObject> request, SchemeFinisher finish) {
  // Shared by the Responder's copies, which may live on any thread. Whoever
  // drops the last one, the request is released on the main thread.
  struct Pending {
    GObjectPtr<GObject> request;
    SchemeFinisher finish;
    std::atomic<bool> answered{false};
    ~Pending() { unref_on_main_thread(request.release()); }
  };
  auto pending = std::make_shared<Pending>();
  pending->request = std::move(request);
  pending->finish = std::move(finish);
  return [pending](platform::HttpResponse response) {
    if (pending->answered.exchange(true)) return;
    if (on_main_thread()) {
      // Answered on the main thread: finished now, not a loop turn later.
      GObjectPtr<GObject> request = std::move(pending->request);
      pending->finish(request.get(), response);
      return;
    }
    post_to_main([pending, response = std::move(response)] {
      // Released here, not by whichever thread drops the last copy.
      GObjectPtr<GObject> request = std::move(pending->request);
      pending->finish(request.get(), response);
    });
  };
}

void register_scheme(GtkApp& app, WebKitWebContext* context, const std::string& scheme) {
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_scheme_request, new SchemeHandler{&app, scheme},
      [](gpointer data) { delete static_cast<SchemeHandler*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // An https page may only fetch from a scheme it considers secure.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmar::gtk
