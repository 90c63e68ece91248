// The menu bar as plain data: what the shell hands the platform to render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmar::platform {

// System actions of standard menu items; each acts on the focused window or web view.
enum class StandardAction {
  About,
  Services,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,
  Minimize,
  Zoom,
  BringAllToFront
};

// A key equivalent in the platform-neutral form of the menu tables:
// `command` is the primary modifier (Ctrl on Linux).
struct KeyEquivalent {
  std::string key;  // a single character, lower case
  bool command = false, shift = false, option = false, control = false;
  friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

struct AboutMetadata {
  std::string name;
  std::string version;
  std::optional<std::string> copyright;
  std::optional<std::string> authors;
};

struct MenuItem {
  enum class Kind { Standard, Separator };
  Kind kind = Kind::Standard;
  std::uint32_t id = 0;
  std::string label;  // stored label, `&` marks the mnemonic
  StandardAction action = StandardAction::About;
  std::optional<KeyEquivalent> key;
  // Further keys that choose the item without being shown beside it.
  std::vector<KeyEquivalent> other_keys;
};

struct Submenu {
  std::string title;
  std::optional<std::string> identifier;
  bool enabled = true;
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;
  AboutMetadata about;
};

}  // namespace velmar::platform
