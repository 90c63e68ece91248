// The seam between the shell and the window-shell platform. The shell decides
// policy; a platform (platform/gtk/ here) only translates native windows, web
// views and menus into these calls. Plain values cross the seam, never toolkit
// objects.
//
// Threads and lifetimes, for every interface below unless its comment says
// otherwise:
// - The shell calls the platform on the main thread only (the thread that
//   called create_app); debug builds of a platform fail loudly otherwise.
// - The platform calls the shell (WindowEvents, AppEvents) on the main thread
//   only, each callback synchronously from the toolkit's own report, and
//   contains any exception a callback throws.
// - Deferred work (App::post, post_delayed, callbacks such as `done`) runs on
//   the main thread at most once; it may never run if the loop has ended.
//   Work that touches an owner checks that the owner still exists.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "context/window_icon.hpp"
#include "context/window_spec.hpp"
#include "platform/menu.hpp"

namespace velmar::platform {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A request to one of the shell's custom URL schemes.
struct HttpRequest {
  std::string method;
  std::string url;
  Headers headers;
  std::string body;  // raw bytes; empty when the request has none
};

struct HttpResponse {
  int status = 200;
  Headers headers;
  std::string body;
};

// Completes a scheme request. Callable from any thread, at most once (later
// calls do nothing); the platform finishes the request on the main thread.
// The shell may also drop it uncalled, from any thread: that means "no answer"
// (the page's request stays pending), and the platform still releases the
// request on the main thread.
using Responder = std::function<void(HttpResponse)>;

struct UserScript {
  std::string source;
  bool main_frame_only = true;
  // Runs in a script world of the shell's own (WebView::evaluate_in_shell_world
  // reaches it): page scripts share the document but can neither see nor
  // change its variables.
  bool shell_world = false;
};

// Where a web view keeps cookies, storage and caches.
// A rectangle in logical points, in the desktop's coordinates.
struct Area {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

// One screen of the desktop.
struct Screen {
  Area bounds;     // the whole screen
  Area work_area;  // the part windows may cover (no panels, no docks)
  bool primary = false;
};

struct DataStore {
  enum class Kind { Persistent, Ephemeral };
  Kind kind = Kind::Persistent;
  // Persistent stores: the folder for data and caches; empty means the
  // application's default folders.
  std::filesystem::path data_directory;
  // Persistent stores in the default folders: a separate store by this name.
  std::string identifier;
};

// What the web view's own context menu may offer. Entries whose kind is not
// offered are left out; the rest (copy, download, reload, spelling…) stay.
struct ContextMenuOffers {
  bool new_windows = true;      // open a link, image, frame or media in a new window
  bool developer_tools = true;  // inspect an element
};

// A window's own options, resolved by the shell from its definition. Sizes
// and positions are logical points.
struct WindowOptions {
  std::string label;
  std::string title;
  double width = 800;  // initial inner size, already clamped by the shell
  double height = 600;
  std::optional<std::pair<double, double>> position;  // top-left; absent: centred
  // Size limits; an absent dimension has no limit.
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<WindowIcon> icon;
  std::optional<std::string> parent;  // label of the window this one stays above
  bool visible = true;
  bool focus = true;      // takes the focus when first shown
  bool focusable = true;  // may take the keyboard focus at all
  bool maximized = false;
  bool fullscreen = false;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool decorated = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool on_all_workspaces = false;
  bool file_drops = true;  // file drags are reported (WindowEvents::on_file_drag)
  std::optional<std::string> window_class;
  std::optional<bool> dark;  // the appearance asked for; absent: the system's
  std::optional<Color> background;  // the window's own background; absent: the theme's
};

// How a web view behaves, resolved by the shell.
struct WebViewOptions {
  std::optional<std::string> user_agent;  // absent: the web view's own
  std::optional<Color> background;
  bool javascript = true;  // page scripts run
  // Developer tools: the inspector, and opening one from outside the program
  // (an automation session still gets the hand-over it needs).
  bool developer_tools = false;
  bool tab_to_links = false;         // Tab moves through links as well as fields
  bool swipe_navigation = false;     // touchpad gestures go back and forward
  bool autoplay = false;             // media plays without a user gesture
  bool media_streams = false;        // pages may ask for cameras, microphones and the screen
  bool webrtc = false;               // peer connections, where the web view was built with them
  bool mock_capture_devices = false;  // the web view's stand-in camera and microphone (tests)
  std::optional<std::string> proxy;  // proxy address for the browsing context
  // Dictionaries (as App::spelling_dictionaries names them) text fields are
  // checked with as the user types; empty: no spell checking. A browsing
  // context takes them from the first window that creates it.
  std::vector<std::string> spelling;
};

// A file or folder the page-content processes may reach inside their sandbox,
// beyond what the web view itself gives them.
struct SandboxPath {
  std::filesystem::path path;  // absolute; must exist
  bool writable = false;
};

// How the processes that run page content (scripts, images, fonts, media) are
// confined, decided by the shell.
struct ContentSandbox {
  bool enabled = false;
  std::vector<SandboxPath> paths;
};

// What this machine offers for painting web views.
struct RenderingFacts {
  bool gpu_render_node = false;  // a GPU the web view can render with
  // The user set one of the web view's own rendering switches (environment
  // variables the web engine reads).
  bool user_chose = false;
};

// Whether this system can run page content in the platform's sandbox.
struct SandboxSupport {
  enum class Problem {
    None,         // it can
    Missing,      // a program the sandbox needs is not installed
    Fails,        // the sandbox program fails here (most often: no user namespaces)
    TurnedOff,    // the environment turns the web view's sandbox off
  };
  Problem problem = Problem::None;
  // What the check found: the missing program, the sandbox program's own
  // error text, the variable that turns it off.
  std::string detail;
};

// Everything a platform needs to create one window and its web view, derived
// by the shell from a WindowSpec.
struct WindowSetup {
  WindowOptions window;
  WebViewOptions web_view;

  std::string url;  // resolved address; "about:blank" loads nothing
  std::vector<UserScript> scripts;
  std::vector<std::string> schemes;  // custom schemes answered by WindowEvents
  // The message channel page scripts post to (WindowEvents::on_script_message);
  // empty: none. A script of the main frame posts a value by dispatching on its
  // document a CustomEvent named "velmar-message:" + this name with the value
  // as detail; no listener of the page sees it, and no sub-frame can post.
  std::string message_channel;
  DataStore data_store;
  bool automation = false;  // the browsing context allows automation
  // Origins ("https://host[:port]") that may show desktop notifications; every
  // other origin is refused without a prompt. A browsing context takes them
  // from the first window that creates it.
  std::vector<std::string> notification_origins;
  ContextMenuOffers context_menu;
  // Like the notification origins, a browsing context takes it from the first
  // window that creates it, before its first page-content process starts.
  ContentSandbox sandbox;
};

enum class LoadEvent { Committed, Finished };

// Why the main frame's load failed.
enum class LoadFailure {
  Cancelled,    // replaced by another navigation, or stopped
  Network,      // no connection, name not resolved, connection refused or lost…
  Certificate,  // the server's TLS certificate was not accepted
  Other,        // refused by policy, turned into a download, unknown scheme…
};

// What the TLS library found wrong with a server's certificate.
struct CertificateProblems {
  bool unknown_issuer = false;  // not signed by an authority the system trusts
  bool bad_identity = false;    // not issued for the host that was asked for
  bool not_yet_valid = false;
  bool expired = false;
  bool revoked = false;
  bool insecure = false;  // signed with an algorithm considered insecure
  bool other = false;     // any other error
};

struct LoadError {
  LoadFailure kind = LoadFailure::Other;
  CertificateProblems certificate;  // for LoadFailure::Certificate
};

struct FileDrag {
  enum class Kind { Enter, Over, Drop, Leave };
  Kind kind = Kind::Enter;
  std::vector<std::string> paths;
  double x = 0;  // logical points from the web view's top-left corner
  double y = 0;
};

struct Modifiers {
  bool ctrl = false, meta = false, shift = false, alt = false;
};

// A press or release of a side mouse button over the web view.
struct SideButtonEvent {
  enum class Side { Back, Forward };
  Side side = Side::Back;
  bool pressed = true;
  double x = 0, y = 0;                // in the web view
  double screen_x = 0, screen_y = 0;  // window's screen position plus x and y
  unsigned buttons = 0;               // pressed-button mask after this event
  int click_count = 1;
  Modifiers modifiers;
};

struct NavigationRequest {
  std::string url;
  // Which user action (a click or a key on the web view) started it: the same
  // number for every navigation of one action, 0 when no user action did.
  unsigned long user_action = 0;
  // A server's redirect of an earlier navigation.
  bool redirect = false;
};

// A frame of the page handling a trusted user input. The platform learns it
// from a script of its own in every frame that page scripts cannot reach. A
// navigation's own decision never says which frame started it; its relation
// to these reports does: one that starts while a frame handles an input (or
// in the handler's next turns) is reported between that input's Began and Ended.
struct FrameInput {
  enum class Kind {
    Began,    // a frame started handling a mouse, key or touch input
    Ended,    // one such input and what its handlers set off at once are over
    Focused,  // a frame gained or lost the focus (no input of its own)
  };
  Kind kind = Kind::Began;
  bool top_frame = false;
  std::string origin;  // the frame document's origin, "null" when opaque
  // The user action counted when the report arrived (NavigationRequest's count).
  unsigned long user_action = 0;
};

// A question put to the user over a window.
struct Confirmation {
  std::string title;
  std::string message;  // the question
  std::string detail;   // plain text under it
  std::string cancel_label;
  std::string accept_label;
};

// Something a page asks to use that needs the user's say, as the web view
// reports it. The web view does not say which frame asked.
struct ConsentRequest {
  enum class Kind {
    Capture,  // camera, microphone or the screen: see the three flags
    Location,
    ClipboardRead,  // reading what the user copied, without a paste of theirs
    DeviceNames,    // the names of the cameras and microphones
    PointerLock,
    StorageAccess,  // an embedded frame asks for its own site's storage
    MissingCodec,   // a media format no installed plugin plays
    Other,          // anything else the web view asks (media keys…)
  };
  Kind kind = Kind::Other;
  bool camera = false, microphone = false, screen = false;  // Capture
  // StorageAccess: "<frame's site> in <page's site>"; MissingCodec: the codec's name.
  std::string detail;
};
// Answers a ConsentRequest; true allows it. Runs on the main thread, at most
// once; a request dropped unanswered is denied.
using ConsentAnswer = std::function<void(bool allowed)>;

// What a page learns when it asks whether it holds a permission.
enum class ConsentState { Prompt, Granted, Denied };

// Which of the web view's capture devices are live (capturing or muted).
struct CaptureState {
  bool camera = false, microphone = false, screen = false;
  bool operator==(const CaptureState&) const = default;
};

// A mark over the page while a device is live, with one action to stop them.
struct CaptureNotice {
  std::string message;
  std::string stop_label;
};

// A notification a page asks to show, its texts as the page gave them.
struct NotificationRequest {
  std::string title;
  std::string body;
};

// What the desktop's notification service said it can do.
struct NotificationService {
  // Whether it renders markup in a notification's body; nothing while the
  // service has not answered (or there is none).
  std::optional<bool> body_markup;
};

// The texts to send to the notification service, chosen by the shell.
struct NotificationText {
  std::string title;
  std::string body;
};

// How a download ended, as far as the platform can tell.
enum class DownloadOutcome {
  Completed,      // the whole file is at its destination
  Cancelled,      // App::cancel_downloads, or the web view's own cancelling
  Network,        // the connection failed or was lost
  ServerRefused,  // the server answered with an error instead of the file
  DiskFull,       // no space left for the file
  NotWritable,    // the file could not be written (permissions, a read-only disk…)
  Failed,         // any other failure
};

// Where a download goes, chosen by the shell.
struct DownloadDestination {
  // Absolute path. The file already exists (claimed by the shell) and is
  // replaced by the web view's own.
  std::filesystem::path path;
  // Called once when the download fails or is cancelled (App::cancel_downloads),
  // with the reason; the shell removes what it made. It may outlive the window
  // that started the download.
  std::function<void(const std::string& reason)> failed;
  // Called at most once, before any failure, when the web view has made its
  // files (the destination and its temporary file).
  std::function<void()> created;
  // Called as data arrives: the bytes received so far and the size the
  // server announced (0: not announced).
  std::function<void(std::uint64_t received, std::uint64_t expected)> progressed = {};
  // Called once when the download is over, after `failed` when it failed.
  std::function<void(DownloadOutcome outcome)> ended = {};
};

// How the user asked the web view to paste.
enum class PasteSource {
  Key,   // a paste key of the web view (Ctrl+V, Shift+Insert), before the page sees it
  Menu,  // Edit > Paste
};

// What the shell hears from one window and its web view. Main thread, one
// report at a time. The platform holds the reference it was given until
// on_destroyed(), and reports nothing after that.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // Close button or Close Window: return true to keep the window open.
  virtual bool on_close_requested() = 0;
  // The native window is gone; the Window object may be released now.
  virtual void on_destroyed() = 0;
  // Every navigation, main frame and sub-frames, before it leaves the page:
  // return false to cancel it (the page stays as it is).
  virtual bool on_navigation(const NavigationRequest& request) = 0;
  // A frame's handling of user input; arrives in order with the navigations
  // it starts.
  virtual void on_frame_input(const FrameInput& input) = 0;
  // A request for a new window (link target, window.open): return false to
  // decline it (nothing opens, the page's open call yields no window). The
  // shell has no new-window handler; true would leave the request to the web
  // view's default, which on GTK opens nothing either.
  virtual bool on_new_window(const std::string& url) = 0;
  // A frame's own print call (window.print that is not the bridge's, in any
  // frame): return true to let the web view open its print dialog.
  virtual bool on_print_request() = 0;
  // A response the web view cannot display: return true to save it as a download.
  virtual bool on_undisplayable_response(const std::string& url) = 0;
  // A download started: return where to write it, or nothing to cancel it.
  virtual std::optional<DownloadDestination> on_download(const std::string& suggested_name) = 0;
  virtual void on_load(LoadEvent event, const std::string& url) = 0;
  // The web view's address changed: a load starting or committing, or a
  // same-document navigation (history.pushState, a fragment). Never reported
  // empty.
  virtual void on_address_changed(const std::string& /*url*/) {}
  // The main frame's load of `url` failed: return true to keep the web view's
  // own error page away (the shell shows a page of its own, or nothing
  // should change, as for a cancelled load).
  virtual bool on_load_failed(const std::string& url, const LoadError& error) = 0;
  // The system reports that the network is reachable again.
  virtual void on_network_available() = 0;
  virtual void on_web_process_terminated() = 0;
  virtual void on_file_drag(const FileDrag& drag) = 0;
  // The window's inner size or position changed (device pixels), it gained
  // or lost the keyboard focus, or its scale factor changed.
  virtual void on_resized(unsigned /*width*/, unsigned /*height*/) {}
  virtual void on_moved(int /*x*/, int /*y*/) {}
  virtual void on_focus_changed(bool /*focused*/) {}
  virtual void on_scale_changed(double /*scale*/, unsigned /*width*/, unsigned /*height*/) {}
  // Return true when the shell took the event (the web view then never sees it).
  virtual bool on_side_button(const SideButtonEvent& event) = 0;
  // A request to one of WindowSetup::schemes; answered through `respond`,
  // now or later, from any thread.
  virtual void on_scheme_request(const std::string& scheme, HttpRequest request,
                                 Responder respond) = 0;
  // A value posted to WindowSetup::message_channel by the main frame: its
  // text, or nothing when it is not a string. `frame_url` is the main frame's
  // address when it posted.
  virtual void on_script_message(const std::string& frame_url, std::optional<std::string> text) = 0;
  // A page of this web view shows a notification (its origin may notify):
  // return the texts to send to `service`, or nothing to drop it. Dropped or
  // not, the page's own events are WebKit's business.
  virtual std::optional<NotificationText> on_notification(const NotificationRequest& request,
                                                          const NotificationService& service) = 0;
  // The user clicked one of this web view's notifications on the desktop.
  // The page hears of the click itself, from the web view.
  virtual void on_notification_clicked() {}
  // A page asks to use a device or some other power: answer now or later.
  virtual void on_consent_request(const ConsentRequest& /*request*/, ConsentAnswer answer) {
    answer(false);
  }
  // A page of `origin` asks whether it holds the permission `name` (as the
  // page names it: "camera", "geolocation"…): nothing leaves it to the web view.
  virtual std::optional<ConsentState> on_consent_query(const std::string& /*name*/,
                                                       const std::string& /*origin*/) {
    return std::nullopt;
  }
  // A capture device went live or stopped.
  virtual void on_capture_changed(const CaptureState& /*state*/) {}
  // The user asked the web view to paste and the clipboard offers `types`
  // (MIME types and the window system's own target names). Return the one type
  // to read before the web view pastes, or nothing to let it paste alone. Only
  // a user's paste reads the clipboard: a page cannot set this off.
  virtual std::optional<std::string> on_paste_requested(PasteSource /*source*/,
                                                        const std::vector<std::string>& /*types*/) {
    return std::nullopt;
  }
  // The data of on_paste_requested's type: its bytes, or nothing when the
  // clipboard did not give them. Call `paste` once, now or later, to let the
  // web view paste (keys typed meanwhile wait for it); a paste held too long
  // goes on by itself.
  virtual void on_paste_data(PasteSource /*source*/, const std::string& /*type*/,
                             std::optional<std::string> /*bytes*/, std::function<void()> paste) {
    paste();
  }
  // The user chose the stop action of the capture notice.
  virtual void on_capture_stop_requested() {}
};

// A window's client area (menu bar and web view) or its frame, in device pixels.
struct PixelRect {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};

struct PixelSize {
  unsigned width = 0, height = 0;
};

struct WindowGeometry {
  PixelRect inner, outer;
  double scale = 1;  // device pixels per logical point
};

struct WindowStatus {
  bool maximized = false, minimized = false, fullscreen = false, focused = false, visible = false,
       resizable = false, maximizable = false, decorated = false;
};

// What the window and webview commands ask of one window. The shell checks
// arguments and decides whether to ask; sizes and positions are device pixels.
class WindowControl {
 public:
  enum class Action {
    Minimize,
    Unminimize,
    Maximize,
    Unmaximize,
    EnterFullScreen,
    LeaveFullScreen,
    Focus,
    Show,
    Hide,
    Center,
    // Moves the window with the pointer while the primary button stays down;
    // nothing happens once it is up.
    StartDragging,
  };

  virtual ~WindowControl() = default;
  virtual std::string title() const = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual WindowGeometry geometry() const = 0;
  virtual WindowStatus status() const = 0;
  virtual void perform(Action action) = 0;
  virtual void set_inner_size(PixelSize size) = 0;
  // Absent: no limit.
  virtual void set_min_size(std::optional<PixelSize> size) = 0;
  virtual void set_max_size(std::optional<PixelSize> size) = 0;
  virtual void set_outer_position(int x, int y) = 0;
  // Starts printing the page, with the system's print dialog.
  virtual void print() = 0;
  virtual void set_zoom(double factor) = 0;
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual void load(const std::string& url) = 0;
  virtual void reload() = 0;
  virtual std::string current_url() const = 0;
  // Runs a script in the main frame now. `done` receives the result written as
  // JSON, or nothing when the script threw or its result cannot be written;
  // it runs later on the main thread, at most once, possibly after the
  // window is gone, so it must check that its owner still exists.
  virtual void evaluate(const std::string& script,
                        std::function<void(std::optional<std::string>)> done = {}) = 0;
  // As evaluate, in the main frame's world of the shell's own (where
  // UserScript::shell_world scripts run).
  virtual void evaluate_in_shell_world(
      const std::string& script, std::function<void(std::optional<std::string>)> done = {}) = 0;
  virtual void go_back() = 0;
  virtual void go_forward() = 0;
  // Shows the shell's own `html` in place of the page at `url`, which keeps its
  // place in the history. The document belongs to no site (about:blank), so
  // it gets no site's trust; it gets none of the window's user scripts and no
  // message channel, which come back for the next navigation away from it
  // (a load, a link, going back). Its own loading reports no LoadEvent.
  virtual void show_builtin_page(const std::string& html, const std::string& url) = 0;
  // Ends every capture of the page (camera, microphone, screen): its tracks end.
  virtual void stop_capture() = 0;
};

// Owned by the shell. Destroying the object releases the native window
// without a further report; destroy() is the orderly way out.
class Window {
 public:
  virtual ~Window() = default;
  virtual WebView& web_view() = 0;
  // Shows the window to the user: unminimized, raised and focused.
  virtual void present() = 0;
  // Raises the same close request as the close button.
  virtual void request_close() = 0;
  // Releases the native window; WindowEvents::on_destroyed follows.
  virtual void destroy() = 0;
  virtual WindowControl& control() = 0;
  // Shows `question` in a modal dialog over the window, Cancel as the default
  // answer, and returns at once. `answer` runs once, on the main thread: true
  // only when the user chose the accept button; false when they cancelled or
  // dismissed it, or the window went away first.
  virtual void confirm(const Confirmation& question, std::function<void(bool accepted)> answer) = 0;
  // Shows `notice` above the page, out of the page's reach, or removes it
  // (nothing). Its stop action arrives as WindowEvents::on_capture_stop_requested.
  virtual void show_capture_notice(const std::optional<CaptureNotice>& notice) = 0;
};

// A notification of the shell's own and the buttons on it.
struct DesktopNotice {
  NotificationText text;  // as the shell wrote it for the service (NotificationService)
  // Each button's key and label, in order. A click on the notification
  // itself is always offered, as the key "default".
  std::vector<std::pair<std::string, std::string>> actions;
};

// What the application's launcher entry (dock, task bar) shows of work in progress.
struct LauncherProgress {
  std::optional<double> fraction;  // 0 to 1; nothing: not known
  unsigned count = 0;              // how many run
};

// What the shell asks of the desktop beyond its windows. Main thread; the
// shell's answers to the user's clicks come back on the main thread too.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // What the notification service said it can do.
  virtual NotificationService notification_service() const = 0;
  // Shows `notice` in place of the one that `replaces` named (0: none), and
  // returns a number (never 0) that names it. `on_action` runs with the key
  // of each action the user clicks; never after the notification has closed.
  virtual std::uint64_t notify(const DesktopNotice& notice, std::uint64_t replaces,
                               std::function<void(const std::string& key)> on_action) = 0;
  // The content type the desktop takes a file for, by its name (empty: not
  // known) and its first bytes.
  virtual std::string guess_content_type(const std::string& name,
                                         const std::string& head) const = 0;
  // Whether the desktop counts `type` as `kind` or as a kind of it.
  virtual bool content_type_is_a(const std::string& type, const std::string& kind) const = 0;
  // Opens `file` in the desktop's default program for its type, without
  // waiting; failures are logged.
  virtual void open_file(const std::filesystem::path& file) = 0;
  // The desktop's file manager shows `file` selected in its folder, or at
  // least opens the folder; failures are logged.
  virtual void show_file(const std::filesystem::path& file) = 0;
  // The file manager opens `folder`.
  virtual void show_folder(const std::filesystem::path& folder) = 0;
  // Adds `file` to the desktop's recently used files.
  virtual void add_recent_file(const std::filesystem::path& file) = 0;
  // Shows `progress` on the launcher entry; nothing clears it.
  virtual void show_progress(const std::optional<LauncherProgress>& progress) = 0;
};

// Application-wide reports, on the main thread while run() runs.
class AppEvents {
 public:
  virtual ~AppEvents() = default;
  // The event loop runs and the system has finished launching.
  virtual void on_ready() = 0;
  // Quit from the menu or a termination request from the system.
  virtual void on_quit_requested() = 0;
  // The system appearance changed.
  virtual void on_theme_changed(bool dark) = 0;
  // The application was launched again while running (re-open). Returns true
  // when the shell presented its windows (or start-up is about to show them),
  // which the later launch takes as its cue to end.
  virtual bool on_reopen() = 0;
  // A request to one of the shell's schemes (WindowSetup::schemes) whose web
  // view no longer belongs to a window: it is being torn down. `respond` as
  // in WindowEvents::on_scheme_request.
  virtual void on_orphan_scheme_request(const std::string& scheme, HttpRequest request,
                                        Responder respond) = 0;
};

// The user's folders as the system names them.
enum class UserFolder {
  Home,
  Data,
  Config,
  Cache,
  State,
  Runtime,
  Temp,
  Desktop,
  Documents,
  Downloads,
  Music,
  Pictures,
  Public,
  Templates,
  Videos,
};

// What claiming the application's identity on the session bus found.
struct InstanceClaim {
  enum class Outcome {
    Owned,          // this process owns it; later launches reach it as re-opens
    HandedOver,     // another process owns it and answered that it presented its windows
    NotHandedOver,  // another process owns it and gave no such answer in time
    Unavailable,    // no session bus, or the bus failed: nothing claimed
  };
  Outcome outcome = Outcome::Unavailable;
  std::string detail;  // for NotHandedOver and Unavailable: what happened
};

class App {
 public:
  virtual ~App() = default;
  // "linux" or "macos": the name page scripts see.
  virtual std::string os_name() const = 0;
  // The platform token a browser of this system puts in its user agent, without
  // parentheses ("X11; Linux aarch64"). Callable from any thread.
  virtual std::string user_agent_platform() const = 0;
  // The user's Downloads folder, if the system names one.
  virtual std::optional<std::filesystem::path> downloads_dir() const = 0;
  // A user folder, if the system names one. Callable from any thread.
  virtual std::optional<std::filesystem::path> user_folder(UserFolder folder) const = 0;
  // True when the system appearance is dark.
  virtual bool dark_appearance() const = 0;
  // Width and height (logical points) of the primary monitor's work area,
  // the part windows may cover; nothing when no monitor is known.
  virtual std::optional<std::pair<double, double>> work_area() const = 0;
  // Every screen, in the system's order; empty when none is known.
  virtual std::vector<Screen> screens() const = 0;
  // Names of the installed spelling dictionaries ("en_US", "ko_KR").
  virtual std::vector<std::string> spelling_dictionaries() const = 0;
  virtual Result<void> install_menu(const Menu& menu) = 0;
  virtual Result<std::unique_ptr<Window>> create_window(const WindowSetup& setup,
                                                        WindowEvents& events) = 0;
  // The open window made from the WindowSetup with this label, if any.
  virtual Window* find_window(const std::string& label) = 0;
  // Claims the application identifier on the session bus, before run(), unless
  // create_app started the claim; when another process owns it, asks it to
  // present its windows. The other process's answer, and the claim when
  // create_app did not start it, each come within `budget` whatever the bus
  // or the other process does. Once owned, later launches arrive as
  // AppEvents::on_reopen while run() runs.
  virtual InstanceClaim claim_instance(std::chrono::milliseconds budget) = 0;
  // Runs the event loop until exit(); returns the exit code.
  virtual int run(AppEvents& events) = 0;
  virtual void exit(int code) = 0;
  // Runs `task` on the main thread at the loop's next turn, in posting order.
  // Callable from any thread. An exception `task` throws is logged and dropped.
  virtual void post(std::function<void()> task) = 0;
  // Runs `task` on the main thread after `delay`, as post() does. Main thread only.
  virtual void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Cancels every download still running: each one's
  // DownloadDestination::failed runs with `reason`.
  virtual void cancel_downloads(const std::string& reason) = 0;
  // Hands an address the web view cannot show to the desktop's default
  // program for its scheme, without waiting; failures are logged.
  virtual void open_external(const std::string& url) = 0;
  // The name people know the desktop's default program for addresses of
  // `scheme` by, or nothing when no program is registered for it.
  virtual std::optional<std::string> default_program(const std::string& scheme) const = 0;
  // Whether page content can be sandboxed here. The platform may start finding
  // out in create_app; the first call waits for that (a few seconds at most)
  // and every call gives the same answer.
  virtual SandboxSupport sandbox_support() = 0;
  // The desktop beyond the windows; lives as long as the App.
  virtual Desktop& desktop() = 0;
};

// Identity the platform shows to the system (program name, data folders).
struct AppIdentity {
  std::string name;        // "velmar"
  std::string version;     // "0.1.0"
  std::string identifier;  // "kr.velmar.desktop"
};

// What the program decides before the platform starts.
struct AppStart {
  // Starts claiming the identifier on the session bus at once, beside opening
  // the display, within this budget; the next App::claim_instance then
  // reports that claim instead of starting one.
  std::optional<std::chrono::milliseconds> early_claim;
  // Every web view paints with the CPU straight into shared memory instead of
  // compositing with GL; false keeps the web engine's own choice. The
  // platform may change the process environment for it: no other thread may
  // run yet.
  bool software_rendering = false;
};

// Defined once per platform implementation. Fails when the window system is
// unavailable (no display). The calling thread becomes the main thread; the
// App lives until the end of main(), longer than everything the shell owns.
Result<std::unique_ptr<App>> create_app(const AppIdentity& identity, const AppStart& start = {});

// What this machine offers for painting web views. Defined once per platform
// implementation; callable before create_app.
RenderingFacts rendering_facts();

}  // namespace velmar::platform
