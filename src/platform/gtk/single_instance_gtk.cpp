// SingleInstance: the session-bus name, owned through the bus daemon, and the
// `Present` method of an interface of velmar's own on the application's path.
#include "platform/gtk/single_instance_gtk.hpp"

#include <algorithm>
#include <memory>

#include "base/trace.hpp"
#include "platform/gtk/session_bus_gtk.hpp"

namespace velmar::gtk {
namespace {

using Clock = std::chrono::steady_clock;
using platform::InstanceClaim;

// "kr.velmar.desktop" → "/kr/velmar/desktop", as applications name their object.
std::string object_path(const std::string& identifier) {
  std::string path = "/" + identifier;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

std::string interface_xml(const std::string& interface) {
  return "<node><interface name='" + interface +
         "'><method name='Present'><arg type='b' direction='out'/></method></interface></node>";
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
}

// The session bus, or nothing when it cannot be reached before `deadline`.
// Connecting asynchronously on a context of its own lets a bus that never
// answers be given up on.
GObjectPtr<GDBusConnection> connect_before(Clock::time_point deadline, std::string& failure) {
  struct Attempt {
    GObjectPtr<GDBusConnection> bus;
    std::string error;
    bool done = false;
  };
  // Shared with the callback, which may come after this function gave up.
  auto attempt = std::make_shared<Attempt>();
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GObjectPtr<GCancellable> cancel(g_cancellable_new());
  g_bus_get(
      G_BUS_TYPE_SESSION, cancel.get(),
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Attempt>> held(
            static_cast<std::shared_ptr<Attempt>*>(data));
        GError* raw = nullptr;
        (*held)->bus.reset(g_bus_get_finish(result, &raw));
        GErrorPtr error(raw);
        (*held)->error = error_text(error.get());
        (*held)->done = true;
      },
      new std::shared_ptr<Attempt>(attempt));
  bool timed_out = false;
  GSource* timer = g_timeout_source_new(static_cast<guint>(remaining_ms(deadline)));
  g_source_set_callback(
      timer,
      +[](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out, nullptr);
  g_source_attach(timer, context);
  while (!attempt->done && !timed_out) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  if (!attempt->done) g_cancellable_cancel(cancel.get());
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (!attempt->done) {
    failure = "the session bus did not answer in time";
    return nullptr;
  }
  if (!attempt->bus) failure = attempt->error;
  return std::move(attempt->bus);
}

}  // namespace

SingleInstance::~SingleInstance() {
  if (early_.joinable()) early_.join();
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void SingleInstance::start_claim(const std::string& identifier,
                                 std::chrono::milliseconds budget) {
  // No thread-default context is pushed here when the object is registered,
  // so its method calls go to the global default context: the main loop.
  early_ = std::thread([this, identifier, deadline = Clock::now() + budget] {
    early_outcome_ = request_name(identifier, deadline);
    trace::mark("instance claim answered");
  });
}

InstanceClaim SingleInstance::claim(const std::string& identifier,
                                    std::chrono::milliseconds budget) {
  std::optional<InstanceClaim> outcome;
  if (early_.joinable()) {
    early_.join();  // the request keeps to its own deadline
    outcome = early_outcome_;
  } else {
    outcome = request_name(identifier, Clock::now() + budget);
  }
  if (outcome) return *outcome;
  // Only now, with the display open, is the owner asked to present its
  // windows: a launch that could not start must not bring another forward.
  // The answer gets a budget of its own: opening the display on a loaded
  // machine must not use it up and turn a hand-over into a second window.
  return ask_owner(identifier, Clock::now() + budget);
}

std::optional<InstanceClaim> SingleInstance::request_name(const std::string& identifier,
                                                          Clock::time_point deadline) {
  using Outcome = InstanceClaim::Outcome;
  if (!session_bus_configured() || !g_dbus_is_name(identifier.c_str()) ||
      g_dbus_is_unique_name(identifier.c_str())) {
    return InstanceClaim{Outcome::Unavailable, ""};
  }
  std::string failure;
  GObjectPtr<GDBusConnection> bus = connect_before(deadline, failure);
  if (!bus) return InstanceClaim{Outcome::Unavailable, failure};

  const std::string path = object_path(identifier);
  const std::string interface = identifier + ".Instance";
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml(interface).c_str(), nullptr);
  static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
  // Served before the name is taken, so no later launch finds it unanswered.
  registration_ = g_dbus_connection_register_object(bus.get(), path.c_str(), node->interfaces[0],
                                                    &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);

  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", identifier.c_str(), 0x4u /* DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, remaining_ms(deadline), nullptr, &raw);
  GErrorPtr error(raw);
  guint32 result = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
  }
  constexpr guint32 kPrimaryOwner = 1, kAlreadyOwner = 4;
  if (reply && (result == kPrimaryOwner || result == kAlreadyOwner)) {
    bus_ = std::move(bus);
    return InstanceClaim{Outcome::Owned, ""};
  }
  if (registration_) g_dbus_connection_unregister_object(bus.get(), registration_);
  registration_ = 0;
  if (!reply) {
    return InstanceClaim{Outcome::Unavailable,
                         "cannot request the name: " + error_text(error.get())};
  }
  other_owner_ = std::move(bus);
  return std::nullopt;
}

InstanceClaim SingleInstance::ask_owner(const std::string& identifier,
                                        Clock::time_point deadline) {
  using Outcome = InstanceClaim::Outcome;
  GObjectPtr<GDBusConnection> bus = std::move(other_owner_);
  const std::string path = object_path(identifier);
  const std::string interface = identifier + ".Instance";
  // Someone else owns it: only velmar's own answer counts.
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), identifier.c_str(), path.c_str(), interface.c_str(), "Present", nullptr,
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, remaining_ms(deadline), nullptr,
      &raw);
  GErrorPtr error(raw);
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return {Outcome::NotHandedOver, "no answer in time"};
  }
  if (!reply) return {Outcome::NotHandedOver, error_text(error.get())};
  gboolean presented = FALSE;
  g_variant_get(reply, "(b)", &presented);
  g_variant_unref(reply);
  if (!presented) return {Outcome::NotHandedOver, "it presented no window"};
  return {Outcome::HandedOver, ""};
}

void SingleInstance::on_method_call(GDBusConnection*, const char*, const char*, const char*,
                                    const char* method, GVariant*,
                                    GDBusMethodInvocation* invocation, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  const bool presented = g_str_equal(method, "Present") && instance->reopen_ && instance->reopen_();
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", presented));
}

}  // namespace velmar::gtk
