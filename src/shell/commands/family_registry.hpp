// The registry of command families: the family part of a command address
// names one of them. Filled once at start-up, read-only afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/invoke.hpp"

namespace velmar {

// The shell's run events that families hear: the launch has finished (the
// configured windows are open), and the event loop has ended.
enum class RunEvent { Ready, Exit };

struct CommandFamily {
  std::string name;
  // Runs the command named by `invoke.command_name` and replies exactly once
  // through `invoke.respond`. Returns false, leaving the responder unused,
  // when the family does not know the command.
  std::function<bool(Invoke&)> handle;
  // Placed into every page, after the bridge scripts, in registration order.
  std::optional<std::string> page_script;
  // Optional; on Exit a family releases what pages hold through it.
  std::function<void(RunEvent)> on_run_event{};
};

class FamilyRegistry {
 public:
  void add(CommandFamily family) { families_.push_back(std::move(family)); }
  // The first family registered under exactly `name`.
  const CommandFamily* find(std::string_view name) const {
    for (const auto& family : families_) {
      if (family.name == name) return &family;
    }
    return nullptr;
  }
  const std::vector<CommandFamily>& families() const { return families_; }
  // In registration order.
  void deliver(RunEvent event) const {
    for (const auto& family : families_) {
      if (family.on_run_event) family.on_run_event(event);
    }
  }

 private:
  std::vector<CommandFamily> families_;
};

// The application's own command handler: the same contract as a family's.
using AppCommandHandler = std::function<bool(Invoke&)>;

}  // namespace velmar
