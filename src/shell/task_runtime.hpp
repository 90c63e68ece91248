// The background task runtime: a small thread pool for work that must stay
// off the main thread (local content answers, commands).
#pragma once

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace velmar {

class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t threads = 2) : threads_(threads) {}
  ~TaskRuntime() { join(); }
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // The threads start with the first task: most runs never spawn one, and
  // idle threads still cost their stacks and allocator arenas.
  void spawn(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    if (joined_) return;
    if (!pool_) pool_.emplace(threads_);
    lock.unlock();
    boost::asio::post(*pool_, std::move(task));
  }
  // Waits for the work already spawned; later spawns are not run.
  void join() {
    {
      std::lock_guard lock(mutex_);
      joined_ = true;
    }
    // No spawn creates the pool once joined_ is set.
    if (pool_) pool_->join();
  }

 private:
  const std::size_t threads_;
  std::mutex mutex_;
  bool joined_ = false;
  std::optional<boost::asio::thread_pool> pool_;
};

}  // namespace velmar
