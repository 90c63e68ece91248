// One window's receiver of the platform's reports.
#include "shell/window/managed_window.hpp"

#include <utility>

#include "base/deferred.hpp"
#include "base/log.hpp"
#include "base/trace.hpp"
#include "base/url.hpp"
#include "base/utf8.hpp"
#include "context/local_content.hpp"
#include "shell/events/event_hub.hpp"
#include "shell/window/downloads.hpp"
#include "shell/window/paste.hpp"
#include "shell/window/side_buttons.hpp"
#include "shell/window/window_rules.hpp"
#include "shell/window/window_setup.hpp"

namespace velmar {
namespace {

// A declined new window's address is logged at most this long (code points).
constexpr std::size_t kLoggedAddressLength = 200;
// Invoke bodies up to this size are read as JSON on the main thread (well
// under a millisecond); typical invokes carry a few hundred bytes.
constexpr std::size_t kBodyReadOnMainThread = 16 * 1024;

}  // namespace

WindowManager::ManagedWindow::ManagedWindow(WindowManager& owner, std::string label,
                                            std::string origin)
    : owner_(owner),
      label_(std::move(label)),
      origin_(std::move(origin)),
      external_(app_origin(owner.context_.config).value_or("")),
      consent_(app_origin(owner.context_.config).value_or(""), owner.consents_,
               [this](const platform::Confirmation& question, std::function<void(bool)> answer) {
                 if (!native_) {
                   answer(false);
                   return;
                 }
                 std::weak_ptr<ManagedWindow> weak = weak_from_this();
                 native_->confirm(question, [weak, answer = std::move(answer)](bool allowed) {
                   if (weak.lock()) answer(allowed);
                 });
               }),
      messages_(owner.tasks_.sequence()),
      scripts_([this](const std::string& script) {
        if (native_) native_->web_view().evaluate(script);
      }) {}

void WindowManager::ManagedWindow::attach(std::unique_ptr<platform::Window> native) {
  native_ = std::move(native);
}

void WindowManager::ManagedWindow::present() {
  if (native_) native_->present();
}

const std::shared_ptr<WebViewHandle>& WindowManager::ManagedWindow::handle() const {
  return handle_;
}

void WindowManager::ManagedWindow::make_handle() {
  std::weak_ptr<ManagedWindow> weak = weak_from_this();
  platform::App* app = &owner_.app_;
  // Says "not accepted" also when the posted task never runs (the loop ended
  // first): whoever waits for the answer is answered either way.
  struct Answer {
    WebViewHandle::Accepted accepted;
    void operator()(bool taken) {
      if (auto once = std::exchange(accepted, nullptr)) once(taken);
    }
    ~Answer() { (*this)(false); }
  };
  handle_ = std::make_shared<WebViewHandle>(
      label_, label_, [weak, app](std::string script, WebViewHandle::Accepted accepted) {
        auto answer = std::make_shared<Answer>();
        answer->accepted = std::move(accepted);
        app->post([weak, script = std::move(script), answer]() mutable {
          auto window = weak.lock();
          // The handle is dropped when the native window is destroyed.
          const bool alive = window && window->native_ && window->handle_;
          if (alive) window->scripts_.evaluate(std::move(script));
          (*answer)(alive);
        });
      });
}

bool WindowManager::ManagedWindow::on_close_requested() {
  return owner_.hooks_.close_prevented && owner_.hooks_.close_prevented(label_);
}

void WindowManager::ManagedWindow::on_destroyed() {
  handle_.reset();  // the bridge now sees the web view as gone
  if (owner_.hooks_.destroyed) owner_.hooks_.destroyed(label_);
  // The platform is still inside its destroy signal: release the window after
  // it, unless the manager itself has gone by then.
  WindowManager* owner = &owner_;
  owner_.app_.post(deferred("forgetting a window", owner_.lifetime_.watch(),
                            [owner, label = label_] { owner->forget(label); }));
}

bool WindowManager::ManagedWindow::on_navigation(const platform::NavigationRequest& request) {
  const auto url = Url::parse(request.url);
  if (!url) return true;  // unparsable addresses are allowed
  if (!shown_in_web_view(url->scheme, {kLocalContentScheme, kInvokeScheme})) {
    // Left to the web view, it would replace the application with an error page.
    open_elsewhere(request, url->scheme);
    return false;
  }
  for (const auto& guard : owner_.hooks_.navigation_guards) {
    if (!guard(request.url)) return false;
  }
  return true;
}

void WindowManager::ManagedWindow::on_frame_input(const platform::FrameInput& input) {
  external_.on_frame_input(input);
  consent_.on_frame_input(input);
}

bool WindowManager::ManagedWindow::on_new_window(const std::string& url) {
  const std::string_view shown = utf8::prefix(url, kLoggedAddressLength);
  log::debug("New window declined: " + std::string(shown) +
             (shown.size() < url.size() ? "..." : ""));
  return kOpensNewWindows;
}

bool WindowManager::ManagedWindow::on_print_request() {
  log::debug("Print request of a page declined");
  return false;
}

bool WindowManager::ManagedWindow::on_undisplayable_response(const std::string&) { return true; }

std::optional<platform::DownloadDestination> WindowManager::ManagedWindow::on_download(
    const std::string& suggested) {
  auto destination = download_destination(owner_.app_, suggested);
  if (destination && owner_.hooks_.download) owner_.hooks_.download(*destination);
  return destination;
}

void WindowManager::ManagedWindow::on_load(platform::LoadEvent event, const std::string& url) {
  trace::mark(event == platform::LoadEvent::Committed ? "load committed" : "load finished");
  if (event != platform::LoadEvent::Committed) return;
  if (!url.empty()) address_ = url;
  external_.on_page_committed();
  // A page of the site is back: whatever was pending for a failed one is over.
  showing_builtin_ = false;
  offline_attempts_ = 0;
  ++generation_;
  scripts_.on_commit();
}

void WindowManager::ManagedWindow::on_address_changed(const std::string& url) {
  // The shell's own page stands in for an address of the site: that address
  // is what a crash reloads, not the page.
  if (!showing_builtin_) address_ = url;
}

bool WindowManager::ManagedWindow::on_load_failed(const std::string& url,
                                                  const platform::LoadError& error) {
  // A cancelled load leaves the page as it is: no page of the shell's, and
  // none of the web view's (it draws one for some cancellations).
  if (error.kind == platform::LoadFailure::Cancelled) return true;
  const auto plan = plan_for_failure(url, error.kind, app_origin(owner_.context_.config));
  if (!plan || !native_) return false;
  failed_url_ = url;
  BuiltinPageContent page{
      .page = BuiltinPage::Offline, .url = url, .certificate = error.certificate};
  if (plan->offer_back) page.back_url = base_address(owner_.context_.config);
  if (plan->page == FailurePlan::Page::Certificate) {
    page.page = BuiltinPage::Certificate;
    const auto parsed = Url::parse(url);
    log::warning("Refused the certificate of " + (parsed && parsed->host ? *parsed->host : url) +
                 " (" + certificate_problem_names(error.certificate) + "); not loading " + url);
  } else if (!plan->retry_by_itself) {
    log::info("Cannot load " + url + "; it is retried when the user asks");
  }
  ++generation_;  // whatever was planned for an earlier failure is over
  retry_by_itself_ = plan->retry_by_itself;
  show_builtin(page);
  if (retry_by_itself_) {
    const auto delay = offline_retry_delay(++offline_attempts_);
    log::info("Cannot load " + url + "; trying again in " + std::to_string(delay.count()) + " ms");
    later(delay, [](ManagedWindow& window) { window.retry_offline(); });
  }
  return true;
}

void WindowManager::ManagedWindow::on_network_available() {
  if (showing_builtin_ && retry_by_itself_) retry_offline();
}

void WindowManager::ManagedWindow::on_web_process_terminated() {
  if (!native_) {
    log::warning("Content process of window `" + label_ + "` ended; no web view to reload");
    return;
  }
  // The shell's own page lost its process: a planned retry or reload still
  // comes; a page that waits for the user is shown again, once.
  if (showing_builtin_) {
    if (!builtin_reshown_) {
      builtin_reshown_ = true;
      std::weak_ptr<ManagedWindow> weak = weak_from_this();
      owner_.app_.post([weak] {
        auto window = weak.lock();
        if (window && window->native_ && window->showing_builtin_) {
          window->native_->web_view().show_builtin_page(window->builtin_html_,
                                                        window->builtin_url_);
        }
      });
    }
    return;
  }
  // The page comes back where it was, also after same-document navigations
  // (a single-page application's route); the view's own address is empty once
  // its process is gone.
  const std::string url = address_.empty() ? native_->web_view().current_url() : address_;
  const auto decision = crashes_.on_crash(CrashBackoff::Clock::now());
  log::warning("Content process of window `" + label_ + "` ended; reloading " + url + " in " +
               std::to_string(decision.delay.count()) + " ms");
  if (decision.show_page) show_builtin({.page = BuiltinPage::Crashed, .url = url});
  // The address is loaded rather than the view reloaded: a crash before the
  // page's first commit leaves the view nothing to reload. Even at once it
  // waits for the loop's next turn, out of the termination report.
  later(decision.delay, [url](ManagedWindow& window) {
    window.crashes_.on_reloaded(CrashBackoff::Clock::now());
    window.native_->web_view().load(url);
  });
}

void WindowManager::ManagedWindow::on_file_drag(const platform::FileDrag& drag) {
  if (owner_.hooks_.file_drag) owner_.hooks_.file_drag(label_, drag);
}

void WindowManager::ManagedWindow::on_resized(unsigned width, unsigned height) {
  window_event(events::kResize, {{"width", width}, {"height", height}});
}

void WindowManager::ManagedWindow::on_moved(int x, int y) {
  window_event(events::kMove, {{"x", x}, {"y", y}});
}

void WindowManager::ManagedWindow::on_focus_changed(bool focused) {
  window_event(focused ? events::kFocus : events::kBlur, nullptr);
}

void WindowManager::ManagedWindow::on_scale_changed(double scale, unsigned width, unsigned height) {
  window_event(events::kScaleChange,
               {{"scaleFactor", scale}, {"size", {{"width", width}, {"height", height}}}});
}

bool WindowManager::ManagedWindow::on_side_button(const platform::SideButtonEvent& event) {
  if (!native_) return false;
  const std::string script = side_button_script(event);
  if (event.pressed) {
    native_->web_view().evaluate(script);
    return true;
  }
  std::weak_ptr<ManagedWindow> weak = weak_from_this();
  const bool back = event.side == platform::SideButtonEvent::Side::Back;
  native_->web_view().evaluate(script, [weak, back](std::optional<std::string> result) {
    auto window = weak.lock();
    // Only an event the page did not cancel moves through the history.
    if (!window || !window->native_ || result != "true") return;
    if (back) {
      window->native_->web_view().go_back();
    } else {
      window->native_->web_view().go_forward();
    }
  });
  return true;
}

void WindowManager::ManagedWindow::on_scheme_request(const std::string& scheme,
                                                     platform::HttpRequest request,
                                                     platform::Responder respond) {
  if (showing_builtin_) {
    // The shell's own page asks nothing of the shell; whatever asks while it
    // stands in is refused unread, with no header that would let a page read the reply.
    log::info("refused a " + scheme + " request while a built-in page is shown");
    respond(platform::HttpResponse{403, {}, {}});
    return;
  }
  // Pool tasks may use the bridge and the context: the runtime is joined
  // before either goes (Shell::Parts).
  if (scheme == kInvokeScheme) {
    // A small body is read and decided here: a refusal then needs no trip to
    // the pool and back. A page decides how large a body is, so a larger one
    // is read as JSON off the main thread, which stays free for the window
    // and other invokes. Commands always run on the pool.
    if (request.body.size() <= kBodyReadOnMainThread) {
      owner_.bridge_.handle_scheme_request(
          handle_, std::move(request), std::move(respond),
          [tasks = &owner_.tasks_](std::function<void()> command) {
            tasks->spawn(std::move(command));
          });
      return;
    }
    owner_.tasks_.spawn([bridge = &owner_.bridge_, view = std::weak_ptr(handle_),
                         request = std::move(request), respond = std::move(respond)]() mutable {
      bridge->handle_scheme_request(view, std::move(request), std::move(respond));
    });
    return;
  }
  // Local content is answered off the main thread; the table is read-only.
  const AppContext* context = &owner_.context_;
  owner_.tasks_.spawn(
      [context, origin = origin_, url = std::move(request.url), respond = std::move(respond)] {
        LocalContentResponse answer =
            answer_local_content(context->assets, context->config.app.security, url, origin);
        respond(platform::HttpResponse{answer.status, std::move(answer.headers),
                                       std::move(answer.body)});
      });
}

void WindowManager::ManagedWindow::on_script_message(const std::string& frame_url,
                                                     std::optional<std::string> text) {
  if (showing_builtin_) {
    log::info("dropped a message posted while a built-in page is shown");
    return;
  }
  // Off the main thread for the same reason as scheme requests, and in the
  // order the page posted.
  messages_.spawn([bridge = &owner_.bridge_, view = std::weak_ptr(handle_), frame_url,
                   text = std::move(text)]() mutable {
    bridge->handle_message(view, frame_url, std::move(text));
  });
}

std::optional<platform::NotificationText> WindowManager::ManagedWindow::on_notification(
    const platform::NotificationRequest& request, const platform::NotificationService& service) {
  return owner_.notifications_.admit(request, service);
}

void WindowManager::ManagedWindow::on_notification_clicked() {
  // As a click on any application's notification: unminimize, raise, focus.
  present();
}

void WindowManager::ManagedWindow::on_consent_request(const platform::ConsentRequest& request,
                                                      platform::ConsentAnswer answer) {
  ConsentSource source{.top_origin = "null", .builtin_page = showing_builtin_};
  if (native_) {
    if (const auto url = Url::parse(native_->web_view().current_url())) {
      source.top_origin = url->origin();
    }
  }
  consent_.request(request, source, std::move(answer));
}

std::optional<platform::ConsentState> WindowManager::ManagedWindow::on_consent_query(
    const std::string& name, const std::string& origin) {
  return consent_.query(name, showing_builtin_ ? "null" : origin);
}

void WindowManager::ManagedWindow::on_capture_changed(const platform::CaptureState& state) {
  if (native_) native_->show_capture_notice(consent_.notice(state));
}

void WindowManager::ManagedWindow::on_capture_stop_requested() {
  consent_.on_capture_stopped();
  log::info("the user stopped every capture");
  if (native_) native_->web_view().stop_capture();
}

void WindowManager::ManagedWindow::window_event(const char* name, nlohmann::json payload) {
  if (owner_.hooks_.window_event) owner_.hooks_.window_event(label_, name, std::move(payload));
}

void WindowManager::ManagedWindow::open_elsewhere(const platform::NavigationRequest& request,
                                                  const std::string& scheme) {
  platform::App& app = owner_.app_;
  const auto decision = external_.decide(
      request, scheme, [&app](const std::string& s) { return app.default_program(s); },
      ExternalLinks::Clock::now());
  using Kind = ExternalLinks::Decision::Kind;
  switch (decision.kind) {
    case Kind::Refuse:
      log::info("not opening a " + scheme + ": address in another program: " + decision.reason);
      break;
    case Kind::Launch: app.open_external(request.url); break;
    case Kind::Ask: {
      if (!native_) {
        external_.on_answered();
        break;
      }
      std::weak_ptr<ManagedWindow> weak = weak_from_this();
      native_->confirm(decision.question, [weak, &app, url = request.url](bool accepted) {
        auto window = weak.lock();
        if (window) window->external_.on_answered();
        if (accepted && window) app.open_external(url);
        if (!accepted) log::info("the user declined to open " + url);
      });
      break;
    }
  }
}

void WindowManager::ManagedWindow::show_builtin(const BuiltinPageContent& page) {
  showing_builtin_ = true;
  builtin_reshown_ = false;
  builtin_html_ = builtin_page_html(page);
  builtin_url_ = page.url;
  native_->web_view().show_builtin_page(builtin_html_, builtin_url_);
}

void WindowManager::ManagedWindow::retry_offline() {
  ++generation_;  // a retry by hand replaces the scheduled one
  if (native_) native_->web_view().load(failed_url_);
}

void WindowManager::ManagedWindow::later(Milliseconds delay,
                                         std::function<void(ManagedWindow&)> task) {
  std::weak_ptr<ManagedWindow> weak = weak_from_this();
  owner_.app_.post_delayed(delay, [weak, generation = ++generation_, task = std::move(task)] {
    auto window = weak.lock();
    if (window && window->native_ && window->generation_ == generation) task(*window);
  });
}

std::optional<std::string> WindowManager::ManagedWindow::on_paste_requested(
    platform::PasteSource, const std::vector<std::string>& types) {
  PastePage page{.origin = "null", .window_origin = origin_, .builtin_page = showing_builtin_};
  if (native_) {
    if (const auto url = Url::parse(native_->web_view().current_url())) page.origin = url->origin();
  }
  return pasted_image_type(types, page);
}

void WindowManager::ManagedWindow::on_paste_data(platform::PasteSource source,
                                                 const std::string& type,
                                                 std::optional<std::string> bytes,
                                                 std::function<void()> paste) {
  const auto script = pasted_image_script(source, type, bytes);
  if (!native_ || !script) {
    paste();
    return;
  }
  // The page's paste must find the image armed: the web view pastes once the
  // script has run.
  std::weak_ptr<ManagedWindow> weak = weak_from_this();
  native_->web_view().evaluate_in_shell_world(
      *script, [weak, source, paste = std::move(paste)](std::optional<std::string>) {
        paste();
        auto self = weak.lock();
        if (self && self->native_ && source == platform::PasteSource::Menu)
          self->native_->web_view().evaluate_in_shell_world(paste_over_script());
      });
}

}  // namespace velmar
