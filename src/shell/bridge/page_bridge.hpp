// PageBridge: the host side of the page bridge. It hands out the scripts every
// page receives and answers invokes arriving over the `ipc` scheme or the `ipc`
// message channel, after authorization.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "platform/platform.hpp"
#include "shell/commands/family_registry.hpp"

namespace velmar {

class ChannelDataQueue;

// What the bridge knows of the web view an invoke came from. Owned by the
// window manager; the bridge keeps only weak references. Immutable, so any
// thread may read it.
class WebViewHandle {
 public:
  // Told whether a script was handed to the web view: false when the web view
  // had gone first. Called once, on any thread.
  using Accepted = std::function<void(bool accepted)>;
  using Evaluator = std::function<void(std::string script, Accepted accepted)>;

  WebViewHandle(std::string window_label, std::string webview_label, Evaluator evaluate)
      : window_label_(std::move(window_label)),
        webview_label_(std::move(webview_label)),
        evaluate_(std::move(evaluate)) {}
  // For a web view that takes every script it is given.
  WebViewHandle(std::string window_label, std::string webview_label,
                std::function<void(std::string)> evaluate)
      : WebViewHandle(std::move(window_label), std::move(webview_label),
                      [evaluate = std::move(evaluate)](std::string script, Accepted accepted) {
                        evaluate(std::move(script));
                        if (accepted) accepted(true);
                      }) {}

  const std::string& window_label() const { return window_label_; }
  const std::string& webview_label() const { return webview_label_; }
  // Runs a script in the page's main frame. Callable from any thread: the
  // window manager posts it to the main thread.
  void evaluate(std::string script) const { evaluate_(std::move(script), {}); }
  // The same, and then tells `accepted` whether the web view took it.
  void evaluate(std::string script, Accepted accepted) const {
    evaluate_(std::move(script), std::move(accepted));
  }

 private:
  const std::string window_label_;
  const std::string webview_label_;
  const Evaluator evaluate_;
};

class PageBridge {
 public:
  struct Options {
    std::shared_ptr<const CommandAuthority> authority;
    std::string content_address;  // the configured content address, if a URL
    std::string invoke_key;       // Z85 text
    std::string os_name;          // "linux"
    bool freeze_prototype = false;
    AppCommandHandler app_commands{};  // none: the application knows no command
  };
  explicit PageBridge(Options options);
  ~PageBridge();

  // Page scripts for one web view, in injection order.
  std::vector<platform::UserScript> page_scripts(const std::string& window_label,
                                                 const std::string& webview_label) const;
  // Where an authorized command runs: handed a task, it runs it now or later
  // on some thread.
  using CommandRunner = std::function<void(std::function<void()>)>;
  // An `ipc` scheme request; `view` is empty when the web view is gone. It is
  // read, checked and decided on the calling thread, which also answers a
  // refusal; a command let through runs through `run` (by default at once).
  void handle_scheme_request(std::weak_ptr<WebViewHandle> view, platform::HttpRequest request,
                             platform::Responder respond, const CommandRunner& run = {});
  // A value posted to the `ipc` message channel: its text, or nothing when the
  // page posted something other than a string.
  void handle_message(std::weak_ptr<WebViewHandle> view, const std::string& frame_url,
                      std::optional<std::string> text);

  // Filled once at start-up, before the first web view.
  FamilyRegistry& families();
  // The process's queue of channel bodies waiting to be fetched.
  ChannelDataQueue& channel_data();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmar
