// The background task runtime: a small thread pool for work that must stay
// off the main thread (local content answers, page input, commands).
#pragma once

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/deferred.hpp"

namespace velmar {
namespace detail {

// A task that throws is logged and dropped: an exception leaving a pool
// thread would end the process.
inline std::function<void()> contained(std::function<void()> task) {
  return [task = std::move(task)] { contain("background task", task); };
}

}  // namespace detail

class TaskRuntime {
 public:
  // Tasks spawned through one Sequence run one at a time, in spawn order.
  // Spawn from one thread at a time.
  class Sequence {
   public:
    void spawn(std::function<void()> task) {
      if (!strand_) {
        auto* pool = runtime_.pool();
        if (!pool) return;
        strand_.emplace(boost::asio::make_strand(*pool));
      }
      boost::asio::post(*strand_, detail::contained(std::move(task)));
    }

   private:
    friend class TaskRuntime;
    explicit Sequence(TaskRuntime& runtime) : runtime_(runtime) {}
    TaskRuntime& runtime_;
    std::optional<boost::asio::strand<boost::asio::thread_pool::executor_type>> strand_;
  };

  explicit TaskRuntime(std::size_t threads = 2) : threads_(threads) {}
  ~TaskRuntime() { join(); }
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task) {
    if (auto* started = pool()) boost::asio::post(*started, detail::contained(std::move(task)));
  }
  Sequence sequence() { return Sequence(*this); }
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
  // The threads start with the first task: most runs never spawn one, and
  // idle threads still cost their stacks and allocator arenas. Null once joined.
  boost::asio::thread_pool* pool() {
    std::lock_guard lock(mutex_);
    if (joined_) return nullptr;
    if (!pool_) pool_.emplace(threads_);
    return &*pool_;
  }

  const std::size_t threads_;
  std::mutex mutex_;  // guards joined_ and the pool's creation
  bool joined_ = false;
  std::optional<boost::asio::thread_pool> pool_;
};

}  // namespace velmar
