// Ownership helpers for GLib objects: one place for refs, GError and g_free'd text.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace velmar::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to `object`.
template <class T>
GObjectPtr<T> retain(T* object) {
  // Adds a reference and leaves the caller's own alone, whereas building a GObjectPtr directly
  // takes over a reference the caller already holds.
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

inline std::string error_text(const GError* error) {
  return error && error->message ? error->message : "unknown error";
}

// A signal connection that is disconnected when its owner goes away.
class SignalConnection {
 public:
  SignalConnection() = default;
  // The weak pointer makes GLib null instance_ when the object is disposed, so a connection may
  // outlive its object.
  SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  // The members start out null and zero, so the reset() inside the assignment finds nothing to
  // disconnect.
  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      reset();
      instance_ = other.instance_;
      id_ = other.id_;
      if (instance_) {
        // GLib stores the address of the member, not of the connection, so the registration has to
        // move from the other's field to this one, before the other's is nulled.
        g_object_remove_weak_pointer(G_OBJECT(instance_), &other.instance_);
        g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
      }
      other.instance_ = nullptr;
      other.id_ = 0;
    }
    return *this;
  }
  ~SignalConnection() { reset(); }

  void reset() {
    if (instance_) {
      // The handler may already be gone while the object lives, and disconnecting an unknown id
      // makes GLib warn.
      if (id_ && g_signal_handler_is_connected(instance_, id_))
        g_signal_handler_disconnect(instance_, id_);
      // Left registered, GLib would later write null into a destroyed connection.
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// The instance must be a GObject. `data` is passed on unowned and has to stay valid while the
// connection lasts; dropping the returned value disconnects at once.
template <class Handler>
SignalConnection connect(gpointer instance, const char* signal, Handler handler, gpointer data) {
  return SignalConnection(instance, g_signal_connect(instance, signal, G_CALLBACK(handler), data));
}

}  // namespace velmar::gtk
