// Deferred calls: work queued now and run later (posted to the main loop, run
// on the task pool, called back by the toolkit). They all pass one guard,
// which contains exceptions and skips work whose owner has gone.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "base/log.hpp"

namespace velmar {

// Runs `body`. An exception unwinding into toolkit frames or out of a pool
// thread would end the process, so it stops here, logged with `where`.
template <class Body>
void contain(const char* where, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    log::warning(std::string(where) + " failed: " + e.what());
  } catch (...) {
    log::warning(std::string(where) + " failed");
  }
}

// Tells deferred work whether its owner still exists. The owner keeps a
// Lifetime as a member; work holds a watch and is skipped once the owner is
// destroyed. The watch does not keep the owner alive, so check it on the
// thread that destroys the owner (the main thread for the shell's objects).
class Lifetime {
 public:
  using Watch = std::weak_ptr<const void>;
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  Watch watch() const { return token_; }

 private:
  std::shared_ptr<const void> token_ = std::make_shared<const char>();
};

// `task` as a deferred call: contained, and skipped once `owner` is gone.
template <class Task>
auto deferred(const char* where, Lifetime::Watch owner, Task task) {
  return [where, owner = std::move(owner), task = std::move(task)]() mutable {
    if (owner.expired()) return;
    contain(where, task);
  };
}

}  // namespace velmar
