/*
 * Keeps toolkit work on one recorded thread. note_main_thread() stores that thread's id,
 * on_main_thread() compares the caller against it, and the posting functions wrap a task in a heap
 * copy and queue it on GLib's default main context. GLib then owns the copy: run_task runs it
 * once, and delete_task frees it when the source goes away.
 */
#include "platform/gtk/main_thread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/deferred.hpp"

namespace velmar::gtk {
namespace {

std::atomic<bool> noted{false};
std::thread::id main_thread_id;  // written once, before `noted` is set

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  contain("posted task", *static_cast<Task*>(data));
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

void note_main_thread() {
  // The id is a plain variable, so it must be written before the release store: a thread whose
  // acquire load sees true then also sees the finished id.
  main_thread_id = std::this_thread::get_id();
  noted.store(true, std::memory_order_release);
}

bool on_main_thread() {
  return !noted.load(std::memory_order_acquire) || std::this_thread::get_id() == main_thread_id;
}

#ifndef NDEBUG
void assert_main_thread(const char* where) {
  if (on_main_thread()) return;
  std::fprintf(stderr, "velmar: %s called off the main thread\n", where);
  std::abort();
}
#endif

void post_to_main(Task task) {
  // g_idle_add always runs on the main context's thread; g_main_context_invoke
  // would run the task on a worker that happens to own the context.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), delete_task);
}

void post_to_main_after(std::chrono::milliseconds delay, Task task) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task,
                     new Task(std::move(task)), delete_task);
}

void unref_on_main_thread(gpointer object) {
  if (!object) return;
  if (on_main_thread()) {
    g_object_unref(object);
    return;
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      object, nullptr);
}

}  // namespace velmar::gtk
