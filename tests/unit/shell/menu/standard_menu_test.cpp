// The standard menu model: structure on each platform, labels, keys,
// identifiers, About metadata.
#include "shell/menu/standard_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "unit/messages_in.hpp"

namespace velmar {
namespace {

using platform::KeyEquivalent;
using platform::Menu;
using platform::MenuItem;
using platform::StandardAction;

// Makes separators visible in the expected lists, since their stored label is empty.
constexpr std::string_view kSeparator = "---";

// The menu as macOS builds it by default; Linux leaves items out.
Menu program_menu(std::string_view app_name = "velmar", std::string_view os_name = "macos") {
  // The package identity supplies the first submenu's title and the About data, while app_name
  // only goes into the About, Hide and Quit labels. Passing another app_name therefore leaves the
  // title at velmar.
  ShellConfig config = make_shell_config("https://app.velmar.kr/");
  return build_standard_menu(make_package_identity(config), config, app_name, os_name);
}

// Labels as the user reads them; separators as "---".
std::vector<std::string> shown_items(const platform::Submenu& submenu) {
  std::vector<std::string> out;
  for (const MenuItem& item : submenu.items)
    out.push_back(item.kind == MenuItem::Kind::Separator ? std::string(kSeparator)
                                                         : shown_label(item.label));
  return out;
}

// Also pins the positions that later tests use as plain indexes: 0 is the application's submenu, 1
// File, 2 Edit and 4 Window.
TEST(StandardMenu, SubmenusAndItemsInOrder) {
  struct Expected {
    std::string title;  // stored: `&` marks the mnemonic
    // Only Window and Help carry an identifier, and it is the same on both platforms.
    std::optional<std::string> identifier;
    std::vector<std::string> items;
  };
  const std::string window_id = "__deskhost_window_menu__", help_id = "__deskhost_help_menu__";
  const std::vector<std::string> edit = {"Undo", "Redo",  "---",       "Cut",
                                         "Copy", "Paste", "Select All"};
  const std::vector<std::string> window = {"Minimize", "Zoom", "---", "Close Window"};
  const std::pair<std::string, std::vector<Expected>> platforms[] = {
      {"macos",
       {{"velmar",
         std::nullopt,
         {"About velmar", "---", "Services", "---", "Hide velmar", "Hide Others", "---",
          "Quit velmar"}},
        {"File", std::nullopt, {"Close Window"}},
        {"Edit", std::nullopt, edit},
        {"View", std::nullopt, {"Toggle Full Screen"}},
        {"Window", window_id, window},
        {"Help", help_id, {}}}},
      // No services menu and no hiding of other programs; every title has a
      // mnemonic, the application's on the first letter no other title uses.
      {"linux",
       {{"ve&lmar", std::nullopt, {"About velmar", "---", "Hide velmar", "---", "Quit velmar"}},
        {"&File", std::nullopt, {"Close Window"}},
        {"&Edit", std::nullopt, edit},
        {"&View", std::nullopt, {"Toggle Full Screen"}},
        {"&Window", window_id, window},
        {"&Help", help_id, {}}}},
  };
  for (const auto& [os_name, expected] : platforms) {
    Menu menu = program_menu("velmar", os_name);
    // A different count must stop the test, because the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(menu.submenus.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(os_name + " " + expected[i].title);
      EXPECT_EQ(menu.submenus[i].title, expected[i].title);
      EXPECT_EQ(menu.submenus[i].identifier, expected[i].identifier);
      EXPECT_TRUE(menu.submenus[i].enabled);
      // Compared without mnemonic marks, although the titles above are compared as stored; the
      // marks within item labels have a test of their own.
      EXPECT_EQ(shown_items(menu.submenus[i]), expected[i].items);
    }
  }
}

// The taken letters "fevwh" are the mnemonics of File, Edit, View, Window and Help. For "velmar",
// v and e are taken, so the mark goes before l. For "We Help", W, e, the blank, H and the second e
// are all passed over, again leaving l. "R&D" gets a mark on R, and its own ampersand is doubled
// so that it does not read as a second mark.
TEST(TitleWithMnemonic, FirstLetterNoOtherTitleUses) {
  const struct {
    std::string_view title, taken, expected;
  } rows[] = {
      {"velmar", "fevwh", "ve&lmar"},
      {"Notes", "fevwh", "&Notes"},
      {"Vault", "fevwh", "V&ault"},      // taken letters match in either case
      {"We Help", "fevwh", "We He&lp"},  // blanks are never marked
      {"R&D", "fevwh", "&R&&D"},         // a literal ampersand stays literal
      {"ééx", "fevwh", "éé&x"},          // only ASCII letters and digits
      {"few", "fevwh", "few"},           // nothing left: no mnemonic
      {"", "fevwh", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(title_with_mnemonic(row.title, row.taken), row.expected);
  }
}

TEST(StandardMenu, StoredLabelsKeepTheirMnemonics) {
  Menu menu = program_menu();
  std::vector<std::string> stored;
  // Separators are skipped, as they have no label to compare. Undo and Redo are stored without a
  // mark, unlike the other Edit items.
  for (const MenuItem& item : menu.submenus[2].items)
    if (item.kind == MenuItem::Kind::Standard) stored.push_back(item.label);
  EXPECT_EQ(stored,
            (std::vector<std::string>{"Undo", "Redo", "Cu&t", "&Copy", "&Paste", "Select &All"}));
  EXPECT_EQ(menu.submenus[1].items[0].label, "C&lose Window");
  EXPECT_EQ(menu.submenus[4].items[0].label, "&Minimize");
}

// Reads from left to right: `&&` yields one `&`, and a single `&` disappears. "&&&&" is two pairs
// and gives "&&", while in "&&&x" the third `&` is a mark, leaving "&x". A single `&` at the end
// goes too.
TEST(ShownLabel, AmpersandRule) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C&lose Window", "Close Window"},
      {"Cu&t", "Cut"},
      {"Salt && Pepper", "Salt & Pepper"},
      {"&&&x", "&x"},  // the pair first, then a mnemonic mark
      {"&&&&", "&&"},
      {"trailing&", "trailing"},
      {"&", ""},
      {"", ""},
      {"no marks", "no marks"},
  };
  for (auto [stored, shown] : cases) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(shown_label(stored), shown);
  }
}

// Expected entries are kept as a list in menu order, not as a map by label, because Close Window
// occurs twice: in File and in Window. Both must carry the same key.
TEST(StandardMenu, KeyEquivalents) {
  // Command is set for each key made here; the optional flags are shift, option and control, in
  // that order, so Hide Others is Command+Option+H.
  auto key = [](std::string k, bool shift = false, bool option = false, bool control = false) {
    return KeyEquivalent{
        .key = std::move(k), .command = true, .shift = shift, .option = option, .control = control};
  };
  const std::vector<std::pair<std::string, std::optional<KeyEquivalent>>> expected = {
      {"About velmar", std::nullopt},
      {"Services", std::nullopt},
      {"Hide velmar", key("h")},
      {"Hide Others", key("h", false, true)},
      {"Quit velmar", key("q")},
      {"Close Window", key("w")},
      {"Undo", key("z")},
      {"Redo", key("z", true)},
      {"Cut", key("x")},
      {"Copy", key("c")},
      {"Paste", key("v")},
      {"Select All", key("a")},
      {"Toggle Full Screen", key("f", false, false, true)},
      {"Minimize", key("m")},
      {"Zoom", std::nullopt},
      {"Close Window", key("w")},
  };
  std::vector<std::pair<std::string, std::optional<KeyEquivalent>>> actual;
  // The loop runs over a member of the temporary Menu, which keeps the whole Menu alive until the
  // loop ends. Going through a function that returns a reference into the temporary would not give
  // that guarantee.
  for (const auto& submenu : program_menu().submenus)
    for (const MenuItem& item : submenu.items)
      if (item.kind == MenuItem::Kind::Standard)
        actual.emplace_back(shown_label(item.label), item.key);
  // Both lists are indexed together below, so their sizes have to agree first.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(actual[i].first, expected[i].first);
    EXPECT_EQ(actual[i].second, expected[i].second);
  }
}

// Collects the macOS keys by action and looks each Linux item up in them. The stored model thus
// stays the same on both platforms, and the change to Ctrl or F11 is left to the GTK side.
TEST(StandardMenu, LinuxKeepsTheKeyEquivalents) {
  std::map<StandardAction, std::optional<KeyEquivalent>> macos;
  // Close Window is written twice under the same action; the entries agree, so which one stays
  // makes no difference.
  for (const auto& submenu : program_menu().submenus)
    for (const MenuItem& item : submenu.items)
      if (item.kind == MenuItem::Kind::Standard) macos[item.action] = item.key;
  std::size_t items = 0;
  for (const auto& submenu : program_menu("velmar", "linux").submenus)
    for (const MenuItem& item : submenu.items) {
      if (item.kind != MenuItem::Kind::Standard) continue;
      SCOPED_TRACE(item.label);
      // at() throws for an action that macOS does not have, so an item found only on Linux fails
      // the test instead of comparing against an empty key.
      EXPECT_EQ(item.key, macos.at(item.action));
      ++items;
    }
  // The count also guards against an empty menu, for which the loop would check nothing and pass.
  EXPECT_EQ(items, 14u);  // all but Services and Hide Others
}

// Actions are checked apart from labels, since a right label with a wrong action would look
// correct and do something else. Close Window is expected twice, once for each submenu that has
// it.
TEST(StandardMenu, ItemsCarryTheirActions) {
  std::vector<StandardAction> actions;
  for (const auto& submenu : program_menu().submenus)
    for (const MenuItem& item : submenu.items)
      if (item.kind == MenuItem::Kind::Standard) actions.push_back(item.action);
  using A = StandardAction;
  EXPECT_EQ(actions,
            (std::vector<A>{A::About, A::Services, A::Hide, A::HideOthers, A::Quit, A::CloseWindow,
                            A::Undo, A::Redo, A::Cut, A::Copy, A::Paste, A::SelectAll,
                            A::ToggleFullScreen, A::Minimize, A::Zoom, A::CloseWindow}));
}

// Neither action appears in the default menus, so the items are made directly. Their labels do not
// include the application name that is passed in, and they have no key.
TEST(StandardMenu, UnusedStandardKinds) {
  MenuItem show_all = standard_item(StandardAction::ShowAll, "velmar");
  MenuItem front = standard_item(StandardAction::BringAllToFront, "velmar");
  EXPECT_EQ(show_all.label, "Show All");
  EXPECT_EQ(front.label, "Bring All to Front");
  EXPECT_FALSE(show_all.key);
  EXPECT_FALSE(front.key);
}

// Collects the ids in menu order with separators included, as these draw ids too.
std::vector<std::uint32_t> all_ids(const Menu& menu) {
  std::vector<std::uint32_t> ids;
  for (const auto& submenu : menu.submenus)
    for (const MenuItem& item : submenu.items) ids.push_back(item.id);
  return ids;
}

// A rebuilt menu must not reuse ids from an earlier one, or an id kept from the old menu could
// match an item in the new.
TEST(StandardMenu, IdentifiersIncreaseAcrossBuilds) {
  std::vector<std::uint32_t> first = all_ids(program_menu());
  std::vector<std::uint32_t> second = all_ids(program_menu());
  ASSERT_EQ(first.size(), 21u);  // 16 standard items and 5 separators
  auto strictly_increasing = [](const std::vector<std::uint32_t>& ids) {
    // greater_equal makes adjacent_find stop at the first neighbours that do not rise, such as 4,
    // 4 or 5, 4. Reaching the end means that every id is larger than the one before it.
    return std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
  };
  EXPECT_TRUE(strictly_increasing(first));
  EXPECT_TRUE(strictly_increasing(second));
  // Only a larger id is asked for, not the next number, so ids drawn elsewhere between the two
  // builds do no harm.
  EXPECT_GT(second.front(), first.back());
}

TEST(MenuItemIds, UniqueAcrossThreads) {
  constexpr int kThreads = 4, kEach = 2000;
  // Sized before the threads start, so the outer vector never moves, and each thread appends only
  // to its own inner vector. That makes a lock unnecessary, and next_menu_item_id is the only
  // thing the threads contend for.
  std::vector<std::vector<std::uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(next_menu_item_id());
    });
  // All threads must be finished before their lists are read, and a std::thread that is still
  // joinable when destroyed ends the program.
  for (auto& thread : threads) thread.join();
  std::set<std::uint32_t> unique;
  for (const auto& ids : drawn) unique.insert(ids.begin(), ids.end());
  // A set drops repeats, so a single id handed out twice would leave fewer than 4 * 2000 = 8000
  // entries.
  EXPECT_EQ(unique.size(), std::size_t{kThreads * kEach});
}

TEST(StandardMenu, AboutMetadataOfTheProgram) {
  platform::AboutMetadata about = program_menu().about;
  EXPECT_EQ(about.name, "velmar");
  EXPECT_EQ(about.version, "0.1.0");
  EXPECT_FALSE(about.copyright);
  EXPECT_FALSE(about.authors);
}

TEST(StandardMenu, AboutMetadataFromPackaging) {
  ShellConfig config = make_shell_config("https://app.velmar.kr/");
  config.packaging.copyright = "© 2025 Example";
  config.packaging.publisher = "Example Corp";
  // The identity is made first and then given a name other than the "velmar" passed as app_name;
  // with equal names the checks below could not tell the two sources apart.
  PackageIdentity package = make_package_identity(config);
  package.name = "other";
  package.version = *SemVer::parse("2.0.0-beta.1+build.5");
  Menu menu = build_standard_menu(package, config, "velmar", "macos");
  EXPECT_EQ(menu.about.name, "other");
  EXPECT_EQ(menu.about.version, "2.0.0-beta.1+build.5");
  EXPECT_EQ(menu.about.copyright, "© 2025 Example");
  EXPECT_EQ(menu.about.authors, "Example Corp");
  // The submenu title follows the package; the item labels follow the system's name.
  EXPECT_EQ(menu.submenus[0].title, "other");
  EXPECT_EQ(shown_label(menu.submenus[0].items[0].label), "About velmar");
}

// The finished label is trimmed, not the name. An empty name leaves "About " and so "About", while
// in "  velmar" the blanks end up inside the label and stay, three in a row with the one after the
// verb. Unicode blanks at the end are removed like ASCII ones.
TEST(StandardMenu, LabelsFromTheApplicationNameAreTrimmed) {
  const std::pair<std::string_view, std::array<std::string_view, 3>> cases[] = {
      {"", {"About", "Hide", "Quit"}},
      {" ", {"About", "Hide", "Quit"}},
      {"\xE3\x80\x80", {"About", "Hide", "Quit"}},  // ideographic space
      {"velmar \t\n", {"About velmar", "Hide velmar", "Quit velmar"}},
      {"  velmar", {"About   velmar", "Hide   velmar", "Quit   velmar"}},
      {"v\xC2\xA0", {"About v", "Hide v", "Quit v"}},  // no-break space
  };
  for (const auto& [name, labels] : cases) {
    SCOPED_TRACE(name);
    Menu menu = program_menu(name);
    // In the macOS order, items 0, 4 and 7 are About, Hide and Quit, the three labels that contain
    // the name. Linux leaves items out, which would shift these positions.
    const auto& items = menu.submenus[0].items;
    EXPECT_EQ(menu.submenus[0].title, "velmar");
    EXPECT_EQ(items[0].label, labels[0]);
    EXPECT_EQ(items[4].label, labels[1]);
    EXPECT_EQ(items[7].label, labels[2]);
  }
}

// Korean titles keep the English mnemonic letter in parentheses, so the same
// Alt+letter opens each menu; the product's name is never translated.
TEST(StandardMenu, InKorean) {
  // Has to come before the menus are built, since their labels are expected in Korean from here
  // on.
  MessagesIn korean(kKoreanDesktop);
  MessagesIn::expect_korean(korean);
  const std::pair<std::string, std::vector<std::string>> titles[] = {
      {"linux", {"ve&lmar", "파일(&F)", "편집(&E)", "보기(&V)", "창(&W)", "도움말(&H)"}},
      {"macos", {"velmar", "파일", "편집", "보기", "창", "도움말"}},
  };
  for (const auto& [os_name, expected] : titles) {
    SCOPED_TRACE(os_name);
    Menu menu = program_menu("velmar", os_name);
    std::vector<std::string> shown;
    // Titles are taken as stored, so the "(&F)" part is compared too; macOS titles come without
    // it.
    for (const auto& submenu : menu.submenus) shown.push_back(submenu.title);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(menu.about.name, "velmar");
  }
  Menu menu = program_menu("velmar", "linux");
  EXPECT_EQ(
      shown_items(menu.submenus[0]),
      (std::vector<std::string>{"velmar 정보", "---", "velmar 가리기", "---", "velmar 종료"}));
  std::vector<std::string> stored;
  // Covers File to Window. Submenu 0 is checked above by its shown labels, and Help has no items.
  // The empty strings in the expected list are the separators.
  for (std::size_t i : {1, 2, 3, 4})
    for (const MenuItem& item : menu.submenus[i].items) stored.push_back(item.label);
  EXPECT_EQ(stored,
            (std::vector<std::string>{"창 닫기(&L)", "실행 취소", "다시 실행", "", "잘라내기(&T)",
                                      "복사(&C)", "붙여넣기(&P)", "모두 선택(&A)", "전체 화면 전환",
                                      "최소화(&M)", "확대/축소", "", "창 닫기(&L)"}));
  // A name the system does not report: the translated labels are trimmed too.
  menu = program_menu("", "macos");
  // The name comes first in Korean, so an empty one leaves its blank at the front of the label.
  // Trimming therefore has to work on both ends, where the English labels only need the back.
  EXPECT_EQ(shown_items(menu.submenus[0]),
            (std::vector<std::string>{"정보", "---", "서비스", "---", "가리기", "기타 가리기",
                                      "---", "종료"}));
}

}  // namespace
}  // namespace velmar
