// What the user hears of downloads once they end: a notification for each
// one that finished or failed (bursts summed up), the actions offered on it,
// the desktop's recent files, and progress on the launcher while they run.
// Every rule of it lives here; the platform carries the answers out.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/platform.hpp"

namespace velmar {

// A notice waits this long after the first download of a burst ends, so that
// those ending with it share it.
inline constexpr std::chrono::milliseconds kNoticeSettle{1000};
// A download ending this soon after its kind of notice was shown joins that
// notice, which is replaced by the sum.
inline constexpr std::chrono::milliseconds kNoticeBurst{5000};
// At most this many names are listed in a summary.
inline constexpr std::size_t kNoticeNamesListed = 5;

// The keys of the actions on a notice.
inline constexpr const char* kOpenAction = "open";
inline constexpr const char* kShowAction = "show";
inline constexpr const char* kBodyAction = "default";  // the notification itself

// Whether "Open" may be offered for a file the desktop takes for each of
// `types` (by its name and bytes, by its bytes alone): only when none of them
// is, or is a kind of, a type that runs by itself.
bool open_offered(const platform::Desktop& desktop, const std::vector<std::string>& types);

// The reason a download failed, in words; nothing for an end the user is not
// told of (completed, or cancelled: the shell cancels only when it quits).
std::optional<std::string> failure_reason(platform::DownloadOutcome outcome);

// A file known by its device, inode and last modification: whatever later
// takes its name (another file, even one given the freed inode, a link) or
// changes its contents is another file. Not by its last change of any kind:
// the web view still writes the download's metadata after it reports the
// download finished, and that must not make it another file.
struct KnownFile {
  std::filesystem::path path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
};

// A complete download as read once, through one descriptor: which file it is
// and its first bytes.
struct DownloadedFile {
  KnownFile file;
  std::string head;
};

// Opens the download at `path` without following a link, takes its identity,
// clears any execute, set-user and set-group bit, and reads its first bytes.
// Fails when no regular file is there.
Result<DownloadedFile> inspect_download(const std::filesystem::path& path);

// Whether `file`'s name still holds that same regular file.
bool is_same_file(const KnownFile& file);

// How a folder is shown: the home folder written "~".
std::string folder_for_display(const std::filesystem::path& folder,
                               const std::optional<std::filesystem::path>& home);

// A running download's bytes: received, and announced (0: not announced).
struct RunningDownload {
  std::uint64_t received = 0;
  std::uint64_t expected = 0;
};

// What the launcher shows while downloads run: how many, and the share of the
// announced bytes received (unknown while no download announced its size);
// nothing once none runs.
std::optional<platform::LauncherProgress> launcher_progress(
    const std::vector<RunningDownload>& running);

// One finished download in a notice.
struct FinishedDownload {
  KnownFile file;
  bool open = false;  // "Open" may be offered
};

// One failed download in a notice.
struct FailedDownload {
  std::string name;
  std::string reason;
};

// The notices' texts and actions. `folder` as folder_for_display gives it;
// `body_markup` when the service renders markup in the body.
platform::DesktopNotice finished_notice(const std::vector<FinishedDownload>& downloads,
                                        const std::string& folder, bool body_markup);
platform::DesktopNotice failed_notice(const std::vector<FailedDownload>& downloads,
                                      bool body_markup);

// Follows every download the shell saves and tells the user of its end.
// Main thread only. Reports that arrive once it is gone do nothing.
class DownloadNotices : public std::enable_shared_from_this<DownloadNotices> {
 public:
  using Clock = std::chrono::steady_clock;
  struct Services {
    platform::Desktop* desktop = nullptr;
    // Runs a task on the main thread after a delay (App::post_delayed).
    std::function<void(std::chrono::milliseconds, std::function<void()>)> later;
    // Brings the application's windows to the user.
    std::function<void()> present;
    std::optional<std::filesystem::path> home;
    std::function<Clock::time_point()> now = Clock::now;
  };

  static std::shared_ptr<DownloadNotices> create(Services services);

  // Adds the reports it needs to a destination the shell chose.
  void follow(platform::DownloadDestination& destination);
  // The application quits: the downloads it cancels are not reported, and the
  // launcher shows nothing more.
  void stop();

 private:
  explicit DownloadNotices(Services services) : services_(std::move(services)) {}

  template <class Entry>
  struct Stream {
    std::vector<Entry> shown;    // in the notice on screen
    std::vector<Entry> waiting;  // for the next one
    std::uint64_t handle = 0;    // the platform's name of the notice on screen
    Clock::time_point sent{};
    Clock::time_point first_waiting{};
  };

  void progressed(std::uint64_t id, std::uint64_t received, std::uint64_t expected);
  void ended(std::uint64_t id, const std::filesystem::path& path,
             platform::DownloadOutcome outcome);
  void finished(const std::filesystem::path& path);
  void update_launcher();
  template <class Entry>
  void add(Stream<Entry>& stream, Entry entry);
  template <class Entry>
  void flush(Stream<Entry>& stream);
  platform::DesktopNotice compose(const std::vector<FinishedDownload>& entries, bool markup) const;
  platform::DesktopNotice compose(const std::vector<FailedDownload>& entries, bool markup) const;
  void act(const std::vector<FinishedDownload>& entries, const std::string& key);
  void act(const std::vector<FailedDownload>& entries, const std::string& key);

  Services services_;
  bool stopped_ = false;
  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, RunningDownload> running_;
  std::optional<platform::LauncherProgress> launcher_;  // as last shown
  Stream<FinishedDownload> finished_;
  Stream<FailedDownload> failed_;
};

}  // namespace velmar
