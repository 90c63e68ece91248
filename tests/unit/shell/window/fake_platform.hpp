// A platform that records what the shell asks of it, for the shell's own rules.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace velmar::testing {

// A window whose state changes at once, as if the window manager obliged.
class FakeControl final : public platform::WindowControl {
 public:
  using Action = platform::WindowControl::Action;
  std::string title() const override { return title_text; }
  void set_title(const std::string& title) override { title_text = title; }
  platform::WindowGeometry geometry() const override { return geometry_value; }
  platform::WindowStatus status() const override { return status_value; }
  // Records every action in order and then sets the matching status flag, so a test can check
  // either the orders given or the state they lead to.
  void perform(Action action) override {
    actions.push_back(action);
    auto& s = status_value;
    switch (action) {
      case Action::Minimize: s.minimized = true; break;
      case Action::Unminimize: s.minimized = false; break;
      case Action::Maximize: s.maximized = true; break;
      case Action::Unmaximize: s.maximized = false; break;
      case Action::EnterFullScreen: s.fullscreen = true; break;
      case Action::LeaveFullScreen: s.fullscreen = false; break;
      case Action::Focus: s.focused = true; break;
      case Action::Show: s.visible = true; break;
      case Action::Hide: s.visible = false; break;
      // Neither has a status flag, and the position is left alone as well; they show only in
      // `actions`.
      case Action::Center:
      case Action::StartDragging: break;
    }
  }
  // Changes the inner size alone. The outer rectangle keeps its size, just as set_outer_position
  // moves the outer one without the inner.
  void set_inner_size(platform::PixelSize size) override {
    geometry_value.inner.width = size.width;
    geometry_value.inner.height = size.height;
  }
  void set_min_size(std::optional<platform::PixelSize> size) override { min_size = size; }
  void set_max_size(std::optional<platform::PixelSize> size) override { max_size = size; }
  void set_outer_position(int x, int y) override {
    geometry_value.outer.x = x;
    geometry_value.outer.y = y;
  }
  void print() override { ++prints; }
  void set_zoom(double factor) override { zoom = factor; }

  std::string title_text = "velmar";
  // The inner area starts 20 below the outer one and is 20 shorter, as if under a title bar, so
  // both end at 860.
  platform::WindowGeometry geometry_value{{10, 40, 1280, 820}, {10, 20, 1280, 840}, 1};
  platform::WindowStatus status_value{
      .visible = true, .resizable = true, .maximizable = true, .decorated = true};
  std::vector<Action> actions;
  std::optional<platform::PixelSize> min_size, max_size;
  int prints = 0;
  double zoom = 1;
};

// One object plays both the window and its web view, so a test needs a single pointer to look at
// orders given to either. Closing marks it destroyed, which is separate from freeing it: that is
// left to its owner.
class FakeWindow final : public platform::Window, public platform::WebView {
 public:
  explicit FakeWindow(platform::WindowEvents& events, std::string label = "main")
      : events(events), label(std::move(label)) {}
  ~FakeWindow() override {
    // FakeApp sets this to drop the window from its `live` list; a window made directly by a test
    // may have none.
    if (on_freed) on_freed(this);
  }
  platform::WebView& web_view() override { return *this; }
  platform::WindowControl& control() override { return controls; }
  // The question stays open until the test answers it with answer(…).
  void confirm(const platform::Confirmation& question,
               std::function<void(bool)> answer_with) override {
    // The question stays in the list for good, while its callback leaves `answers` once used.
    // After the first answer the two no longer line up by index.
    questions.push_back(question);
    answers.push_back(std::move(answer_with));
  }
  void answer(bool accepted) {
    // Answers the oldest open question; there must be one, as the queue is not checked. The
    // callback is taken off the queue before it runs, so it may ask a new question, which then
    // joins the end.
    auto give = std::move(answers.front());
    answers.pop_front();
    give(accepted);
  }
  void show_capture_notice(const std::optional<platform::CaptureNotice>& notice) override {
    notices.push_back(notice);
  }
  void present() override { ++presents; }
  void request_close() override {
    // A true from on_close_requested keeps the window open, and it is then up to the shell to call
    // destroy().
    if (!events.on_close_requested()) destroy();
  }
  void destroy() override {
    // The flag is set before the event is sent, so a handler that calls destroy() again returns at
    // once and on_destroyed comes only once.
    if (destroyed) return;
    destroyed = true;
    events.on_destroyed();
  }
  void load(const std::string& url) override { loads.push_back(url); }
  void reload() override { ++reloads; }
  // The last address given to load(). Going back or forward, reloading and showing a built-in page
  // do not change it.
  std::string current_url() const override { return loads.empty() ? "" : loads.back(); }
  void evaluate(const std::string& script,
                std::function<void(std::optional<std::string>)> done) override {
    // The script is only recorded, not run. The callback, if there is one, gets "true" before this
    // call returns.
    evaluated.push_back(script);
    if (done) done(std::string("true"));
  }
  void evaluate_in_shell_world(const std::string& script,
                               std::function<void(std::optional<std::string>)> done) override {
    // Scripts for both worlds end up in the same `evaluated` list, so a test sees their order but
    // not which world each was meant for.
    evaluate(script, std::move(done));
  }
  void go_back() override { ++backs; }
  void go_forward() override { ++forwards; }
  void show_builtin_page(const std::string& html, const std::string& url) override {
    builtin_pages.emplace_back(url, html);
  }
  void stop_capture() override { ++capture_stops; }

  // Held by reference, so the events object must outlive the window, or at least its last event.
  platform::WindowEvents& events;
  std::string label;
  FakeControl controls;
  bool destroyed = false;
  std::function<void(FakeWindow*)> on_freed;
  std::vector<std::string> loads, evaluated;
  std::vector<std::pair<std::string, std::string>> builtin_pages;  // (url, html)
  std::vector<platform::Confirmation> questions;  // every one asked, answered or not
  std::deque<std::function<void(bool)>> answers;  // of those still open
  std::vector<std::optional<platform::CaptureNotice>> notices;  // every one shown or removed
  int reloads = 0, backs = 0, forwards = 0, presents = 0, capture_stops = 0;
};

// The desktop beyond the windows: records every order; content types from a
// table of (name ending or leading bytes → type) and (type → its kinds).
class FakeDesktop final : public platform::Desktop {
 public:
  // One call of notify(). The callback is kept so that a test can trigger an action of the notice
  // by its key.
  struct Shown {
    std::uint64_t handle = 0, replaces = 0;
    platform::DesktopNotice notice;
    std::function<void(const std::string&)> on_action;
  };

  platform::NotificationService notification_service() const override { return service; }
  std::uint64_t notify(const platform::DesktopNotice& notice, std::uint64_t replaces,
                       std::function<void(const std::string& key)> on_action) override {
    // Raised before use, so the first handle is 1 and 0 is never given out. A notice that replaces
    // another is added to the list; the replaced one stays there.
    notices.push_back({++last_handle, replaces, notice, std::move(on_action)});
    return last_handle;
  }
  std::string guess_content_type(const std::string& name, const std::string& head) const override {
    // As the desktop guesses: by the name when it tells, else by the bytes.
    for (const auto& [mark, type] : types) {
      if (!name.empty() && name.ends_with(mark)) return type;
    }
    for (const auto& [mark, type] : types) {
      if (head.starts_with(mark)) return type;
    }
    return "application/octet-stream";
  }
  bool content_type_is_a(const std::string& type, const std::string& kind) const override {
    if (type == kind) return true;
    // Looks up one level only and does not follow kinds of kinds, so `kinds` must list for each
    // type everything it counts as.
    auto found = kinds.find(type);
    return found != kinds.end() && found->second.contains(kind);
  }
  void open_file(const std::filesystem::path& file) override { opened.push_back(file); }
  void show_file(const std::filesystem::path& file) override { shown_files.push_back(file); }
  void show_folder(const std::filesystem::path& folder) override {
    shown_folders.push_back(folder);
  }
  void add_recent_file(const std::filesystem::path& file) override { recent.push_back(file); }
  void show_progress(const std::optional<platform::LauncherProgress>& progress) override {
    launcher.push_back(progress);
  }

  platform::NotificationService service{.body_markup = false};
  // A mark serves both as a name ending and as leading bytes. The ELF mark is written as two
  // literals because E is a hexadecimal digit and would otherwise become part of the escape.
  std::vector<std::pair<std::string, std::string>> types{
      {".desktop", "application/x-desktop"},
      {"#!", "application/x-shellscript"},
      {".sh", "application/x-shellscript"},
      {"\x7f"
       "ELF",
       "application/x-executable"},
      {".py", "text/x-python"},
      {".deb", "application/vnd.debian.binary-package"},
      {".pdf", "application/pdf"},
      {".txt", "text/plain"}};
  // A shell script lists both the executable kind and plain text, since neither would be found
  // through the other.
  std::map<std::string, std::set<std::string>> kinds{
      {"application/x-desktop", {"text/plain"}},
      {"application/x-shellscript", {"application/x-executable", "text/plain"}},
      {"text/x-python", {"application/x-executable", "text/plain"}}};
  std::uint64_t last_handle = 0;
  std::vector<Shown> notices;
  std::vector<std::filesystem::path> opened, shown_files, shown_folders, recent;
  std::vector<std::optional<platform::LauncherProgress>> launcher;
};

// Answers the shell's questions from fields a test sets beforehand and records its orders in
// others. Tasks are queued, not run, until the test or run() drains them, so their timing is in
// the test's hands.
class FakeApp final : public platform::App {
 public:
  std::string os_name() const override { return "linux"; }
  std::string user_agent_platform() const override { return agent_platform; }
  std::optional<std::filesystem::path> downloads_dir() const override { return downloads; }
  std::optional<std::filesystem::path> user_folder(platform::UserFolder folder) const override {
    auto found = folders.find(folder);
    return found == folders.end() ? std::nullopt : std::optional(found->second);
  }
  bool dark_appearance() const override { return dark; }
  std::optional<std::pair<double, double>> work_area() const override { return area; }
  std::vector<platform::Screen> screens() const override { return screen_list; }
  std::vector<std::string> spelling_dictionaries() const override { return dictionaries; }
  void cancel_downloads(const std::string& reason) override { download_cancels.push_back(reason); }
  Result<void> install_menu(const platform::Menu& menu) override {
    installed_menu = menu;
    return {};
  }
  Result<std::unique_ptr<platform::Window>> create_window(const platform::WindowSetup& setup,
                                                          platform::WindowEvents& events) override {
    // Checked before anything is recorded, so a failed attempt leaves no entry in `setups` or
    // `windows`.
    if (fail_windows) return fail("no window today");
    setups.push_back(setup);
    auto window = std::make_unique<FakeWindow>(events, setup.window.label);
    // The callback holds this app, so the app must outlive every window it made; otherwise the
    // window's destructor would reach into a freed `live` list.
    window->on_freed = [this](FakeWindow* freed) { std::erase(live, freed); };
    // The caller owns the window; both lists hold plain pointers. Those in `windows` may point to
    // freed windows, so read through one only while it is also in `live`.
    windows.push_back(window.get());
    live.push_back(window.get());
    return std::unique_ptr<platform::Window>(std::move(window));
  }
  platform::Window* find_window(const std::string& label) override {
    for (FakeWindow* window : live) {
      // A destroyed window is passed over even before it is freed, so its label can be given to a
      // new one at once.
      if (window->label == label && !window->destroyed) return window;
    }
    return nullptr;
  }
  platform::InstanceClaim claim_instance(std::chrono::milliseconds budget) override {
    // The budget is only noted and the prepared claim returned at once; nothing waits.
    claim_budgets.push_back(budget);
    return claim;
  }
  // Stands in for the event loop: reports readiness, runs the posted tasks until none is left and
  // returns. Delayed tasks stay queued. The result is -1 when nothing called exit().
  int run(platform::AppEvents& events) override {
    // Kept after run() returns, so that a test can send further application events through it.
    running = &events;
    events.on_ready();
    drain();
    return exit_code.value_or(-1);
  }
  // Only notes the code. Tasks already queued still run, and with several calls the last code
  // counts.
  void exit(int code) override { exit_code = code; }
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void open_external(const std::string& url) override { opened_externally.push_back(url); }
  std::optional<std::string> default_program(const std::string& scheme) const override {
    auto found = programs.find(scheme);
    return found == programs.end() ? std::nullopt : std::optional(found->second);
  }
  platform::Desktop& desktop() override { return desktop_; }
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    // The delay is stored and not waited for; the task runs when a test calls run_delayed().
    delayed.emplace_back(delay, std::move(task));
  }
  platform::SandboxSupport sandbox_support() override {
    // Counted so that a test can tell how often the shell asked, not just what it was told.
    ++sandbox_asked;
    return sandbox;
  }
  // Runs the oldest delayed task as if its time had come; returns its delay.
  std::chrono::milliseconds run_delayed() {
    // The oldest is the one queued first, not the one due first: after delays of 500 and then 100
    // ms, the 500 ms task runs first. The queue must not be empty. The task is removed before it
    // runs, so it can queue another.
    auto [delay, task] = std::move(delayed.front());
    delayed.pop_front();
    task();
    return delay;
  }
  // Runs posted tasks as the event loop would.
  void drain() {
    // Looks at the queue again after each task, so tasks posted by a task run in the same call.
    // One that always posts itself again would keep this from returning.
    while (!tasks.empty()) {
      // Moved out and removed first, because the task may itself post to, or drain, this queue
      // while it runs.
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }

  std::optional<std::filesystem::path> downloads;
  // Only the folders a test enters here exist; user_folder() gives nothing for the rest.
  std::map<platform::UserFolder, std::filesystem::path> folders;
  std::string agent_platform = "X11; Linux aarch64";
  bool dark = false;
  std::optional<std::pair<double, double>> area{{1920, 1050}};
  std::vector<platform::Screen> screen_list;
  std::vector<std::string> dictionaries{"en_US"};
  std::vector<std::string> download_cancels;  // the reason of each order, in order
  bool fail_windows = false;
  std::optional<platform::Menu> installed_menu;
  std::vector<platform::WindowSetup> setups;
  std::vector<FakeWindow*> windows;  // every window made, in order, freed ones too
  std::vector<FakeWindow*> live;     // those the shell has not freed yet, in order
  std::vector<std::string> opened_externally;
  // The desktop's default program for each scheme that has one.
  std::map<std::string, std::string> programs{
      {"mailto", "Mail"}, {"tel", "Phone"}, {"zoommtg", "Meetings"}, {"smb", "Files"}};
  std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
  std::deque<std::function<void()>> tasks;
  // Empty until exit() is called, which keeps an exit with code 0 apart from no exit at all.
  std::optional<int> exit_code;
  platform::AppEvents* running = nullptr;
  platform::InstanceClaim claim;  // what claim_instance finds
  std::vector<std::chrono::milliseconds> claim_budgets;
  platform::SandboxSupport sandbox;  // what sandbox_support finds
  int sandbox_asked = 0;
  FakeDesktop desktop_;
};

}  // namespace velmar::testing
