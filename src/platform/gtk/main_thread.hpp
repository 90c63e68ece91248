// The GTK layer's thread rule: toolkit and web view objects belong to the
// thread that initialised GTK (the main thread). Work from elsewhere reaches
// it through the main loop, always through the one deferred-call guard.
#pragma once

#include <glib-object.h>

#include <chrono>
#include <functional>

namespace velmar::gtk {

// Records the calling thread as the main thread. Called once, by the thread
// that initialises GTK, before any other thread starts.
void note_main_thread();
// True on the main thread, and anywhere before note_main_thread().
bool on_main_thread();

// In debug builds, ends the program with a message naming `where` when called
// off the main thread; release builds check nothing.
#ifdef NDEBUG
inline void assert_main_thread(const char*) {}
#else
void assert_main_thread(const char* where);
#endif

// Runs `task` on the main thread at the loop's next turn (or after `delay`),
// containing its exceptions. post_to_main() is callable from any thread.
void post_to_main(std::function<void()> task);
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);

// Drops one reference to `object` on the main thread: at once when called
// there, otherwise at the loop's next turn. Callable from any thread.
void unref_on_main_thread(gpointer object);

}  // namespace velmar::gtk
