// Scripts evaluated before a web view's first navigation commits would run in
// the throw-away initial document, so they wait here and run in order then.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmar {

class ScriptQueue {
 public:
  using Runner = std::function<void(const std::string&)>;
  explicit ScriptQueue(Runner run) : run_(std::move(run)) {}

  void evaluate(std::string script) {
    if (committed_) {
      run_(script);
    } else {
      pending_.push_back(std::move(script));
    }
  }

  // The first navigation committed: run what waited, then run at once.
  void on_commit() {
    if (committed_) return;
    committed_ = true;
    auto pending = std::move(pending_);
    pending_.clear();
    for (const auto& script : pending) run_(script);
  }

 private:
  Runner run_;
  bool committed_ = false;
  std::vector<std::string> pending_;
};

}  // namespace velmar
