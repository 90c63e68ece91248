// The background task runtime: a small thread pool for work that must stay
// off the main thread (local content answers, commands).
#pragma once

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <utility>

namespace velmar {

class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t threads = 2) : pool_(threads) {}
  ~TaskRuntime() { pool_.join(); }
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task) { boost::asio::post(pool_, std::move(task)); }
  // Waits for the work already spawned; later spawns are not run.
  void join() { pool_.join(); }

 private:
  boost::asio::thread_pool pool_;
};

}  // namespace velmar
