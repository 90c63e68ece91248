// A platform that records what the shell asks of it, for the shell's own rules.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace velmar::testing {

class FakeWindow final : public platform::Window, public platform::WebView {
 public:
  explicit FakeWindow(platform::WindowEvents& events) : events(events) {}
  platform::WebView& web_view() override { return *this; }
  void present() override { ++presents; }
  void request_close() override {
    if (!events.on_close_requested()) destroy();
  }
  void destroy() override {
    if (destroyed) return;
    destroyed = true;
    events.on_destroyed();
  }
  void load(const std::string& url) override { loads.push_back(url); }
  void reload() override { ++reloads; }
  std::string current_url() const override { return loads.empty() ? "" : loads.back(); }
  void evaluate(const std::string& script,
                std::function<void(std::optional<std::string>)> done) override {
    evaluated.push_back(script);
    if (done) done(std::string("true"));
  }
  void go_back() override { ++backs; }
  void go_forward() override { ++forwards; }
  void show_builtin_page(const std::string& html, const std::string& url) override {
    builtin_pages.emplace_back(url, html);
  }

  platform::WindowEvents& events;
  bool destroyed = false;
  std::vector<std::string> loads, evaluated;
  std::vector<std::pair<std::string, std::string>> builtin_pages;  // (url, html)
  int reloads = 0, backs = 0, forwards = 0, presents = 0;
};

class FakeApp final : public platform::App {
 public:
  std::string os_name() const override { return "linux"; }
  std::optional<std::filesystem::path> downloads_dir() const override { return downloads; }
  Result<void> install_menu(const platform::Menu& menu) override {
    installed_menu = menu;
    return {};
  }
  Result<std::unique_ptr<platform::Window>> create_window(const platform::WindowSetup& setup,
                                                          platform::WindowEvents& events) override {
    if (fail_windows) return fail("no window today");
    setups.push_back(setup);
    auto window = std::make_unique<FakeWindow>(events);
    windows.push_back(window.get());
    return std::unique_ptr<platform::Window>(std::move(window));
  }
  platform::InstanceRole claim_instance() override { return platform::InstanceRole::Alone; }
  int run(platform::AppEvents& events) override {
    running = &events;
    events.on_ready();
    drain();
    return exit_code.value_or(-1);
  }
  void exit(int code) override { exit_code = code; }
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void open_external(const std::string& url) override { opened_externally.push_back(url); }
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    delayed.emplace_back(delay, std::move(task));
  }
  // Runs the oldest delayed task as if its time had come; returns its delay.
  std::chrono::milliseconds run_delayed() {
    auto [delay, task] = std::move(delayed.front());
    delayed.pop_front();
    task();
    return delay;
  }
  // Runs posted tasks as the event loop would.
  void drain() {
    while (!tasks.empty()) {
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }

  std::optional<std::filesystem::path> downloads;
  bool fail_windows = false;
  std::optional<platform::Menu> installed_menu;
  std::vector<platform::WindowSetup> setups;
  std::vector<FakeWindow*> windows;
  std::vector<std::string> opened_externally;
  std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
  std::deque<std::function<void()>> tasks;
  std::optional<int> exit_code;
  platform::AppEvents* running = nullptr;
};

}  // namespace velmar::testing
