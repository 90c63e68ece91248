// The standard application menu as plain data.
#include "shell/menu/standard_menu.hpp"

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "base/i18n.hpp"
#include "base/utf8.hpp"

namespace velmar {

using platform::KeyEquivalent;
using platform::MenuItem;
using platform::StandardAction;
using platform::Submenu;

namespace {

// The mnemonics of File, Edit, View, Window and Help, which the application
// menu's title must not reuse.
constexpr std::string_view kTitleMnemonics = "fevwh";

KeyEquivalent cmd(std::string key) { return KeyEquivalent{.key = std::move(key), .command = true}; }

Submenu submenu(std::string title, std::vector<MenuItem> items,
                std::optional<std::string_view> identifier = std::nullopt) {
  Submenu sub;
  sub.title = std::move(title);
  if (identifier) sub.identifier = std::string(*identifier);
  sub.items = std::move(items);
  return sub;
}

// Each call takes a fresh id, so two items with the same action can still be told apart.
MenuItem item(std::string label, StandardAction action, std::optional<KeyEquivalent> key) {
  return MenuItem{.kind = MenuItem::Kind::Standard,
                  .id = next_menu_item_id(),
                  .label = std::move(label),
                  .action = action,
                  .key = std::move(key),
                  .other_keys = {}};
}

}  // namespace

// The counter starts at 1, so 0 is not among the first ids handed out. Relaxed order is enough
// because the callers need distinct numbers only, not an ordering of other memory.
std::uint32_t next_menu_item_id() {
  static std::atomic<std::uint32_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

// Undoes the marking of stored labels: "C&lose Window" becomes "Close Window" and "R&&D" becomes
// "R&D". A single & at the very end is dropped as well.
std::string shown_label(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '&') {
      out += stored[i];
    } else if (i + 1 < stored.size() && stored[i + 1] == '&') {
      out += '&';
      // Steps over the second & of the pair, so that it is not read again as the start of another
      // mark: "&&&&" gives "&&".
      ++i;
    }
  }
  return out;
}

MenuItem separator_item() {
  MenuItem separator;
  separator.kind = MenuItem::Kind::Separator;
  separator.id = next_menu_item_id();
  return separator;
}

// An empty app_name leaves a space beside the gap in the About, Hide and Quit labels. Trimming
// removes it, so "About {}" ends up as "About".
MenuItem standard_item(StandardAction action, std::string_view app_name) {
  const std::string name(app_name);
  switch (action) {
    case StandardAction::About:
      // TRANSLATORS: {} is the application's name, "velmar".
      return item(utf8::trim_white_space(fill_in(tr("About {}"), name)), action, std::nullopt);
    case StandardAction::Services: return item(tr("Services"), action, std::nullopt);
    case StandardAction::Hide:
      // TRANSLATORS: {} is the application's name, "velmar".
      return item(utf8::trim_white_space(fill_in(tr("Hide {}"), name)), action, cmd("h"));
    // Shares the letter of Hide, so the option modifier is what keeps the two keys apart.
    case StandardAction::HideOthers: {
      KeyEquivalent key = cmd("h");
      key.option = true;
      return item(tr("Hide Others"), action, key);
    }
    case StandardAction::ShowAll: return item(tr("Show All"), action, std::nullopt);
    case StandardAction::Quit:
      // TRANSLATORS: {} is the application's name, "velmar".
      return item(utf8::trim_white_space(fill_in(tr("Quit {}"), name)), action, cmd("q"));
    case StandardAction::CloseWindow: return item(tr("C&lose Window"), action, cmd("w"));
    case StandardAction::Undo: return item(tr("Undo"), action, cmd("z"));
    // Redo is the key of Undo with shift added; the second key goes into other_keys, beside the
    // main one.
    case StandardAction::Redo: {
      KeyEquivalent key = cmd("z");
      key.shift = true;
      MenuItem redo = item(tr("Redo"), action, key);
      // Most desktop text fields redo with Ctrl+Y too; people type it unthinking.
      redo.other_keys.push_back(cmd("y"));
      return redo;
    }
    case StandardAction::Cut: return item(tr("Cu&t"), action, cmd("x"));
    case StandardAction::Copy: return item(tr("&Copy"), action, cmd("c"));
    case StandardAction::Paste: return item(tr("&Paste"), action, cmd("v"));
    case StandardAction::SelectAll: return item(tr("Select &All"), action, cmd("a"));
    // Needs control as well as command, unlike the other items here.
    case StandardAction::ToggleFullScreen: {
      KeyEquivalent key = cmd("f");
      key.control = true;
      return item(tr("Toggle Full Screen"), action, key);
    }
    case StandardAction::Minimize: return item(tr("&Minimize"), action, cmd("m"));
    case StandardAction::Zoom: return item(tr("Zoom"), action, std::nullopt);
    case StandardAction::BringAllToFront:
      return item(tr("Bring All to Front"), action, std::nullopt);
  }
  return item("", action, std::nullopt);  // unreachable: every action is listed
}

// With "fevwh" taken, "velmar" becomes "ve&lmar": v and e are in use and l is the first free
// letter. "Few" gets no mark, as all its letters are taken. Only the title's letters are lowered,
// so taken must be given in lower case.
std::string title_with_mnemonic(std::string_view title, std::string_view taken) {
  // Lowering by hand keeps to ASCII whatever the locale is. Together with is_alnum it passes over
  // the bytes of multi-byte UTF-8 characters, so a mark never lands inside one.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  auto is_alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  bool marked = false;
  std::string out;
  for (char c : title) {
    if (!marked && is_alnum(c) && taken.find(lower(c)) == std::string_view::npos) {
      out += '&';
      marked = true;
    }
    out += c;
    // Doubling keeps the title's own & from being read as a mark: "R&D" becomes "&R&&D", which
    // shown_label turns back into "R&D".
    if (c == '&') out += '&';
  }
  return out;
}

// Builds the application items first, since they differ by platform, then adds the submenus in the
// order they are shown. Items take their ids as they are made, so building the menu again gives
// different ids.
platform::Menu build_standard_menu(const PackageIdentity& package, const ShellConfig& config,
                                   std::string_view app_name, std::string_view os_name) {
  using A = StandardAction;
  auto std_item = [&](A action) { return standard_item(action, app_name); };
  const bool macos = os_name == "macos";
  // tr_noop only marks both spellings for the translators; the lookup happens here, for the one
  // this platform uses.
  auto title = [macos](const char* word, const char* marked) {
    return std::string(tr(macos ? word : marked));
  };
  // TRANSLATORS: menu titles. "&" marks the letter that opens the menu with
  // Alt; a word without that letter keeps it in parentheses: "파일(&F)".
  const std::string file = title(tr_noop("File"), tr_noop("&File"));
  // The marked letters of these five titles must stay in step with kTitleMnemonics, or the
  // application menu's title could claim one of them too.
  const std::string edit = title(tr_noop("Edit"), tr_noop("&Edit"));
  const std::string view = title(tr_noop("View"), tr_noop("&View"));
  const std::string window = title(tr_noop("Window"), tr_noop("&Window"));
  const std::string help = title(tr_noop("Help"), tr_noop("&Help"));

  std::vector<MenuItem> app_items = {std_item(A::About), separator_item()};
  // Services brings its own separator, so elsewhere the list runs About, separator, Hide,
  // separator, Quit without two separators in a row.
  if (macos) {
    app_items.push_back(std_item(A::Services));
    app_items.push_back(separator_item());
  }
  app_items.push_back(std_item(A::Hide));
  if (macos) app_items.push_back(std_item(A::HideOthers));
  app_items.push_back(separator_item());
  app_items.push_back(std_item(A::Quit));

  platform::Menu menu;
  // On macOS the name goes in unchanged, with no mark added and no & doubled.
  menu.submenus.push_back(submenu(
      macos ? package.name : title_with_mnemonic(package.name, kTitleMnemonics), app_items));
  // Close Window is also in the Window submenu. The two items have the same action and key but
  // separate ids.
  menu.submenus.push_back(submenu(file, {std_item(A::CloseWindow)}));
  menu.submenus.push_back(
      submenu(edit, {std_item(A::Undo), std_item(A::Redo), separator_item(), std_item(A::Cut),
                     std_item(A::Copy), std_item(A::Paste), std_item(A::SelectAll)}));
  menu.submenus.push_back(submenu(view, {std_item(A::ToggleFullScreen)}));
  menu.submenus.push_back(submenu(
      window,
      {std_item(A::Minimize), std_item(A::Zoom), separator_item(), std_item(A::CloseWindow)},
      kWindowMenuId));
  // Has no items of its own; the identifier is what lets the platform find it.
  menu.submenus.push_back(submenu(help, {}, kHelpMenuId));

  menu.about = platform::AboutMetadata{
      .name = package.name,
      .version = package.version.to_string(),
      .copyright = config.packaging.copyright,
      .authors = config.packaging.publisher,
  };
  return menu;
}

}  // namespace velmar
