// Download notices: which end is told, how bursts are summed up, which file
// may be opened, and what the launcher shows.
#include "shell/downloads/download_notices.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/i18n.hpp"
#include "base/log.hpp"
#include "shell/notifications/notification_text.hpp"

namespace velmar {
namespace {

// Every text the user reads of downloads: English source texts marked for
// translation. A placeholder in braces is filled in by fill() after translation.
namespace texts {
constexpr const char* kFinishedTitle = tr_noop("Download finished");
// The names in braces here and below must match the keys the callers pass to fill(), since a
// placeholder with no matching key is shown as it stands, braces included.
constexpr const char* kFinishedBody = tr_noop("“{name}” is in {folder}.");
constexpr const char* kFinishedManyTitle = tr_noop("{count} files downloaded");
constexpr const char* kFinishedManyFolder = tr_noop("They are in {folder}.");
constexpr const char* kFailedTitle = tr_noop("Download failed");
constexpr const char* kFailedBody = tr_noop("“{name}” could not be downloaded: {reason}.");
constexpr const char* kFailedManyTitle = tr_noop("{count} downloads failed");
constexpr const char* kFailedManyLine = tr_noop("{name}: {reason}");
constexpr const char* kMoreNames = tr_noop("and {count} more");
constexpr const char* kOpen = tr_noop("Open");
constexpr const char* kShowInFolder = tr_noop("Show in Folder");
// Why a download failed.
constexpr const char* kReasonNetwork = tr_noop("the network connection was lost");
constexpr const char* kReasonServerRefused = tr_noop("the server refused to send it");
constexpr const char* kReasonDiskFull = tr_noop("the disk is full");
constexpr const char* kReasonNotWritable = tr_noop("the file could not be written");
// Also the fallback of failure_reason() for a value its switch does not handle.
constexpr const char* kReasonFailed = tr_noop("something went wrong");
}  // namespace texts

// Content types that run by themselves, or make something run, when the
// desktop opens them: a type that is, or is a kind of, one of these never
// gets "Open", only "Show in Folder". Scripts of every language are kinds of
// application/x-executable in the desktop's type database.
constexpr std::array kNeverOpened = {
    // Launchers: they name a command to run.
    "application/x-desktop",
    "application/x-ms-shortcut",
    "application/x-java-jnlp-file",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    // Scripts and executables.
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    "application/x-ms-ne-executable",
    "application/x-bat",
    "application/x-java-archive",
    "application/x-java",
    // Shared libraries: loaded into whatever runs them.
    "application/x-sharedlib",
    // Installers and packages.
    "application/x-msi",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/x-source-rpm",
    "application/vnd.flatpak",
    "application/vnd.snap",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/vnd.android.package-archive",
    "application/x-apple-diskimage",
};

// The first bytes read of a download: enough for the desktop's guess by content.
constexpr std::size_t kHeadBytes = 8192;

// Walks `format` once, copying it byte by byte and putting a value in place of each placeholder
// whose key is given. Values go straight to the output and are not scanned again, so a file named
// "{folder}" keeps that name in the text. With count = 3, "{count} more" matches at 0, skips seven
// bytes and gives "3 more".
std::string fill(std::string_view format,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    bool replaced = false;
    if (format[i] == '{') {
      for (const auto& [key, value] : values) {
        // A brace at the very end makes i + 1 equal to the size, which compare() still accepts;
        // the length check then guards the look at the closing brace.
        if (format.compare(i + 1, key.size(), key) == 0 && i + 1 + key.size() < format.size() &&
            format[i + 1 + key.size()] == '}') {
          out += value;
          i += key.size() + 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += format[i++];
  }
  return out;
}

// Joins seconds and nanoseconds into one number that compares exactly: 2 s and 5 ns become
// 2,000,000,005. The cast comes first so that the product is computed in 64 bits.
KnownFile known(const std::filesystem::path& path, const struct stat& info) {
  return {path, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The list of actions starts empty; finished_notice() appends its buttons to the result, while
// failed_notice() leaves it so.
platform::DesktopNotice notice(const std::string& title, const std::string& body, bool markup) {
  return {notification_text({title, body}, markup), {}};
}

// The names of `count` entries, one a line, with "and n more" past the listed ones.
template <class Line>
std::string listing(std::size_t count, Line line) {
  std::string out;
  for (std::size_t i = 0; i < std::min(count, kNoticeNamesListed); ++i) {
    if (i) out += "\n";
    out += line(i);
  }
  // With seven entries and a limit of five, the loop lists five lines and this adds "and 2 more".
  if (count > kNoticeNamesListed) {
    out += "\n" + fill(tr(texts::kMoreNames), {{"count", std::to_string(count - kNoticeNamesListed)}});
  }
  return out;
}

}  // namespace

// Asks the desktop about each pair of type and listed entry, so subtypes are caught without being
// listed. One match for one guess is enough to refuse; an empty `types` offers "Open".
bool open_offered(const platform::Desktop& desktop, const std::vector<std::string>& types) {
  for (const std::string& type : types) {
    for (const char* runs : kNeverOpened) {
      if (desktop.content_type_is_a(type, runs)) return false;
    }
  }
  return true;
}

std::optional<std::string> failure_reason(platform::DownloadOutcome outcome) {
  using Outcome = platform::DownloadOutcome;
  switch (outcome) {
    case Outcome::Completed:
    case Outcome::Cancelled: return std::nullopt;
    case Outcome::Network: return tr(texts::kReasonNetwork);
    case Outcome::ServerRefused: return tr(texts::kReasonServerRefused);
    case Outcome::DiskFull: return tr(texts::kReasonDiskFull);
    case Outcome::NotWritable: return tr(texts::kReasonNotWritable);
    // Leaves the switch for the general reason below. Without a default label, a compiler can warn
    // when a new outcome is not handled here.
    case Outcome::Failed: break;
  }
  return tr(texts::kReasonFailed);
}

// Type, mode, identity and first bytes are all taken through the one descriptor, so they describe
// the same file even if the name is given to another one in between. Callers get an error, not a
// partial result, when a check or the change of mode fails.
Result<DownloadedFile> inspect_download(const std::filesystem::path& path) {
  // O_NONBLOCK: a fifo put there meanwhile must not hang the main thread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail("cannot open " + path.string() + ": " + std::strerror(errno));
  // Closes the descriptor on every return below, the failing ones included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info;
  if (::fstat(fd, &info) != 0)
    return fail("cannot check " + path.string() + ": " + std::strerror(errno));
  // The open above also succeeds on a directory or a fifo; they are turned away here, before the
  // mode is changed or anything is read.
  if (!S_ISREG(info.st_mode)) return fail(path.string() + " is no regular file");
  // A download is data: whatever the server or the web view meant, it never
  // becomes a program a click in a file manager runs.
  if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID) &&
      ::fchmod(fd, info.st_mode & 0666) != 0) {
    // Mode 0755 becomes 0644 through the mask 0666. If that fails, the whole inspection fails, and
    // finished() then neither adds the file to the recent ones nor shows a notice for it.
    return fail("cannot clear the execute bits of " + path.string() + ": " + std::strerror(errno));
  }
  // The file as it is once the bits are cleared.
  if (::fstat(fd, &info) != 0)
    return fail("cannot check " + path.string() + ": " + std::strerror(errno));
  // The string gets its full size first because read() writes into it; it is cut to the bytes
  // received afterwards.
  DownloadedFile file{known(path, info), std::string(kHeadBytes, '\0')};
  // An empty file or a failed read leaves `head` empty and is no error: the identity is known by
  // now, and the type is then guessed from the name and no bytes.
  const ssize_t read = ::read(fd, file.head.data(), file.head.size());
  file.head.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return file;
}

// Uses lstat() so that a link now holding the name is judged as a link and refused, even when it
// points at the very file that was downloaded.
bool is_same_file(const KnownFile& file) {
  struct stat info;
  if (::lstat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const KnownFile now = known(file.path, info);
  return now.device == file.device && now.inode == file.inode && now.modified_ns == file.modified_ns;
}

// Works on the text of the paths alone: nothing is looked up on disk and links are not resolved.
// With the home /home/u, the folder /home/u/Downloads/ becomes "~/Downloads" and the home itself
// "~", while /srv/files is shown in full.
std::string folder_for_display(const std::filesystem::path& folder,
                               const std::optional<std::filesystem::path>& home) {
  // Normalizing keeps a trailing slash, which leaves the path without a filename; taking the
  // parent then drops it, so "/home/u/" and "/home/u" compare as equal.
  const auto plain = [](const std::filesystem::path& path) {
    auto normal = path.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
  };
  if (home && !home->empty()) {
    const auto base = plain(*home);
    const auto relative = plain(folder).lexically_relative(base);
    // The relative path is empty when there is none, as between an absolute and a relative path,
    // so that is tested before its first part is read. A first part of ".." means the folder lies
    // outside the home.
    if (!relative.empty() && *relative.begin() != "..") {
      return relative == "." ? "~" : "~/" + relative.string();
    }
  }
  return plain(folder).string();
}

std::optional<platform::LauncherProgress> launcher_progress(
    const std::vector<RunningDownload>& running) {
  if (running.empty()) return std::nullopt;
  std::uint64_t received = 0, expected = 0;
  for (const RunningDownload& download : running) {
    // Without an announced size a download has no share to add, so it is left out of both sums but
    // still counts in `count`.
    if (download.expected == 0) continue;
    // Capped so that a download receiving more than it announced cannot push the share past 1 or
    // hide what others lack. With 50 of 100, 300 of 200 and 10 of an unknown size, the share is
    // 250 / 300 and the count 3.
    received += std::min(download.received, download.expected);
    expected += download.expected;
  }
  platform::LauncherProgress progress;
  progress.count = static_cast<unsigned>(running.size());
  // Otherwise the fraction stays unset, which also avoids dividing by zero.
  if (expected > 0)
    progress.fraction = static_cast<double>(received) / static_cast<double>(expected);
  return progress;
}

platform::DesktopNotice finished_notice(const std::vector<FinishedDownload>& downloads,
                                        const std::string& folder, bool body_markup) {
  if (downloads.size() == 1) {
    const FinishedDownload& only = downloads.front();
    auto shown = notice(tr(texts::kFinishedTitle),
                        fill(tr(texts::kFinishedBody),
                             {{"name", only.file.path.filename().string()}, {"folder", folder}}),
                        body_markup);
    // The key must be one that act() accepts for a single entry; act() checks `open` again before
    // it opens the file.
    if (only.open) shown.actions.emplace_back(kOpenAction, tr(texts::kOpen));
    shown.actions.emplace_back(kShowAction, tr(texts::kShowInFolder));
    return shown;
  }
  const std::string names = listing(
      downloads.size(), [&](std::size_t i) { return downloads[i].file.path.filename().string(); });
  auto shown =
      notice(fill(tr(texts::kFinishedManyTitle), {{"count", std::to_string(downloads.size())}}),
             names + "\n" + fill(tr(texts::kFinishedManyFolder), {{"folder", folder}}), body_markup);
  // A summary has no "Open", as it stands for several files; act() answers this button with the
  // folder instead of one file.
  shown.actions.emplace_back(kShowAction, tr(texts::kShowInFolder));
  return shown;
}

// Adds no buttons, so a click on the notice itself is the one action act() answers for failures.
platform::DesktopNotice failed_notice(const std::vector<FailedDownload>& downloads,
                                      bool body_markup) {
  if (downloads.size() == 1) {
    return notice(tr(texts::kFailedTitle),
                  fill(tr(texts::kFailedBody),
                       {{"name", downloads.front().name}, {"reason", downloads.front().reason}}),
                  body_markup);
  }
  return notice(fill(tr(texts::kFailedManyTitle), {{"count", std::to_string(downloads.size())}}),
                listing(downloads.size(),
                        [&](std::size_t i) {
                          return fill(tr(texts::kFailedManyLine), {{"name", downloads[i].name},
                                                               {"reason", downloads[i].reason}});
                        }),
                body_markup);
}

// The constructor is private, so std::make_shared cannot reach it. A shared_ptr must own the
// object from the start, because follow(), add() and flush() rely on weak_from_this().
std::shared_ptr<DownloadNotices> DownloadNotices::create(Services services) {
  return std::shared_ptr<DownloadNotices>(new DownloadNotices(std::move(services)));
}

void DownloadNotices::follow(platform::DownloadDestination& destination) {
  if (stopped_) return;
  // Each download gets a fresh id, so a late report for one that has ended finds no entry and
  // cannot change another's.
  const std::uint64_t id = ++next_id_;
  // Starts with no announced size: the launcher counts the download at once, before its first
  // progress report.
  running_[id] = {};
  update_launcher();
  std::weak_ptr<DownloadNotices> weak = weak_from_this();
  // Wraps the handler already set on the destination, which still runs first. The weak pointer
  // lets the destination outlive this object without keeping it alive.
  destination.progressed = [weak, id, before = std::move(destination.progressed)](
                               std::uint64_t received, std::uint64_t expected) {
    if (before) before(received, expected);
    if (auto self = weak.lock()) self->progressed(id, received, expected);
  };
  // The path is copied now, so a later change to the destination's path is not seen when the
  // download ends.
  destination.ended = [weak, id, path = destination.path,
                       before = std::move(destination.ended)](platform::DownloadOutcome outcome) {
    if (before) before(outcome);
    if (auto self = weak.lock()) self->ended(id, path, outcome);
  };
}

// Setting the flag keeps a flush that is already scheduled from showing its notice and makes
// ended() tell nothing; emptying `running_` makes late progress reports find no entry.
void DownloadNotices::stop() {
  stopped_ = true;
  running_.clear();
  update_launcher();
}

void DownloadNotices::progressed(std::uint64_t id, std::uint64_t received, std::uint64_t expected) {
  auto found = running_.find(id);
  if (found == running_.end()) return;
  found->second = {received, expected};
  update_launcher();
}

void DownloadNotices::ended(std::uint64_t id, const std::filesystem::path& path,
                            platform::DownloadOutcome outcome) {
  // Taken out before the outcome is looked at, so the launcher stops counting the download however
  // it ended, cancelled ones included.
  running_.erase(id);
  update_launcher();
  if (stopped_) return;
  if (outcome == platform::DownloadOutcome::Completed) {
    finished(path);
    return;
  }
  if (const auto reason = failure_reason(outcome)) {
    log::info("download " + path.string() + " failed: " + *reason);
    add(failed_, FailedDownload{path.filename().string(), *reason});
  }
}

void DownloadNotices::finished(const std::filesystem::path& path) {
  // Comes first so that the execute bits are cleared and the file is known to be a regular one
  // before the desktop hears of it.
  auto file = inspect_download(path);
  if (!file) {
    log::warning("download " + path.string() + " finished, but: " + file.error());
    return;
  }
  platform::Desktop& desktop = *services_.desktop;
  desktop.add_recent_file(path);
  // The guess by name is what the desktop goes by when it opens the file; the
  // guess by bytes alone catches a program under a harmless name.
  const bool open =
      open_offered(desktop, {desktop.guess_content_type(path.filename().string(), file->head),
                             desktop.guess_content_type("", file->head)});
  // The answer is kept with the entry, so the notice and a later click go by the same decision.
  add(finished_, FinishedDownload{file->file, open});
}

void DownloadNotices::update_launcher() {
  std::vector<RunningDownload> running;
  for (const auto& [id, download] : running_) running.push_back(download);
  auto progress = launcher_progress(running);
  // Shown again only when the count or the whole percentage changes: data
  // arrives in many small pieces.
  const auto percent = [](const std::optional<platform::LauncherProgress>& p) -> long {
    // An unknown share maps to -1, which keeps it apart from a known 0 %. Shares of 0.251 and
    // 0.254 both give 25, so going from one to the other shows nothing new.
    return p && p->fraction ? std::lround(*p->fraction * 100) : -1;
  };
  // Comparing has_value() first makes it valid to read `launcher_` whenever `progress` holds a
  // value.
  const bool same = progress.has_value() == launcher_.has_value() &&
                    (!progress || (progress->count == launcher_->count &&
                                   percent(progress) == percent(launcher_)));
  if (same) return;
  // Holds what was last shown, not last computed, so steps too small to show still add up against
  // it.
  launcher_ = progress;
  services_.desktop->show_progress(progress);
}

template <class Entry>
void DownloadNotices::add(Stream<Entry>& stream, Entry entry) {
  // Entries already waiting mean a flush is scheduled; only the first of a burst schedules one,
  // and the delay is not extended by those that follow.
  const bool planned = !stream.waiting.empty();
  stream.waiting.push_back(std::move(entry));
  if (planned) return;
  stream.first_waiting = services_.now();
  std::weak_ptr<DownloadNotices> weak = weak_from_this();
  services_.later(kNoticeSettle, [weak, &stream] {
    // `stream` is a member: alive while its owner is.
    if (auto self = weak.lock()) self->flush(stream);
  });
}

template <class Entry>
void DownloadNotices::flush(Stream<Entry>& stream) {
  // Also leaves the entries unshown when stop() came during the delay.
  if (stopped_ || stream.waiting.empty()) return;
  // A burst that goes on joins the notice on screen; a new one starts afresh.
  const bool continues = stream.handle != 0 && stream.first_waiting - stream.sent <= kNoticeBurst;
  // The gap runs from the last notice to the first waiting entry, not to this flush. After a
  // notice at 0 s, a download ending at 4.5 s joins it although the flush comes at about 5.5 s;
  // one ending at 6 s gets a notice of its own.
  if (!continues) {
    stream.shown.clear();
    stream.handle = 0;
  }
  for (Entry& entry : stream.waiting) stream.shown.push_back(std::move(entry));
  // Must be emptied here: add() takes a non-empty list as a sign that a flush is still to come,
  // and would schedule no other.
  stream.waiting.clear();
  platform::Desktop& desktop = *services_.desktop;
  // Built from all of `shown`, old entries and new, since it replaces the notice on screen. A
  // service that does not say whether it renders markup is treated as one that does.
  const auto notice =
      compose(stream.shown, desktop.notification_service().body_markup.value_or(true));
  std::weak_ptr<DownloadNotices> weak = weak_from_this();
  // The callback holds its own copy of the entries, so a click is answered for what that notice
  // listed, even after `shown` has changed.
  stream.handle =
      desktop.notify(notice, stream.handle, [weak, entries = stream.shown](const std::string& key) {
        if (auto self = weak.lock()) self->act(entries, key);
      });
  // Each update starts the burst time again, so downloads that keep ending within it go on growing
  // one notice.
  stream.sent = services_.now();
}

// Needs at least one entry, which flush() ensures. The folder named is that of the last entry, the
// same one act() opens for a summary.
platform::DesktopNotice DownloadNotices::compose(const std::vector<FinishedDownload>& entries,
                                                 bool markup) const {
  return finished_notice(
      entries, folder_for_display(entries.back().file.path.parent_path(), services_.home), markup);
}

platform::DesktopNotice DownloadNotices::compose(const std::vector<FailedDownload>& entries,
                                                 bool markup) const {
  return failed_notice(entries, markup);
}

void DownloadNotices::act(const std::vector<FinishedDownload>& entries, const std::string& key) {
  if (key == kBodyAction) {
    services_.present();
    return;
  }
  platform::Desktop& desktop = *services_.desktop;
  const FinishedDownload& last = entries.back();
  // Opens just the folder, so it needs no check that a file is still the one downloaded.
  if (key == kShowAction && entries.size() > 1) {
    desktop.show_folder(last.file.path.parent_path());
    return;
  }
  // Lets through "show" for a single file, and "open" only where finished_notice() offered it; any
  // other key is logged and dropped.
  if (key != kShowAction && !(key == kOpenAction && last.open && entries.size() == 1)) {
    log::warning("unknown action " + key + " on a download notice");
    return;
  }
  // Only the file that was downloaded: not one that took its name since.
  if (!is_same_file(last.file)) {
    log::warning("download " + last.file.path.string() +
                 " was removed or replaced since it finished: not " +
                 (key == kOpenAction ? "opened" : "shown"));
    return;
  }
  if (key == kOpenAction) {
    desktop.open_file(last.file.path);
  } else {
    desktop.show_file(last.file.path);
  }
}

// flush() picks this overload by the entry type of its stream; the entries are not needed, as no
// failed file can be opened or shown.
void DownloadNotices::act(const std::vector<FailedDownload>&, const std::string& key) {
  if (key == kBodyAction) services_.present();
}

}  // namespace velmar
