/*
 * Checks how downloads that end become desktop notices: first the rules and texts as plain
 * functions, then the inspection of real files in a temporary directory, then the whole
 * DownloadNotices object on a fake desktop. In that last part the fixture supplies the clock, the
 * timer queue and the present callback, so time moves only when a test calls pass(). A download
 * enters through follow(), and the test then calls progressed() and ended() on its destination as
 * the platform would. What came of it is read from the lists that FakeDesktop records. Due tasks
 * run inside pass() on the test's own thread, so expectations can follow it directly.
 */
#include "shell/downloads/download_notices.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "unit/shell/window/fake_platform.hpp"

namespace velmar {
namespace {

namespace fs = std::filesystem;
using platform::DownloadOutcome;
using testing::FakeDesktop;

// A real directory that lives as long as the object. The process id in its name keeps test
// processes that run side by side apart, but two Folders in one process would share the path, and
// the second constructor would delete the first one's files. Hold one at a time.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("velmar-notices-" + std::to_string(::getpid()))) {
    // Process ids are reused, so a run that was killed may have left a directory of this very
    // name.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  fs::path write(const std::string& name, const std::string& bytes,
                 fs::perms mode = fs::perms(0644)) {
    const fs::path file = path_ / name;
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // out before the mode is set. An existing file of that name is truncated and keeps its inode.
    std::ofstream(file, std::ios::binary) << bytes;
    // Set explicitly because the umask narrows the mode of a new file, and after the write because
    // writing can clear the set-user-ID and set-group-ID bits.
    fs::permissions(file, mode);
    return file;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Flattens the actions in their order, so that one comparison covers keys, labels, order and the
// absence of further actions.
std::vector<std::string> keys(const platform::DesktopNotice& notice) {
  std::vector<std::string> out;
  for (const auto& [key, label] : notice.actions) out.push_back(key + "=" + label);
  return out;
}

// Either type in a list is enough to refuse: the desktop entry fails by its first, the executable
// posing as text/plain by its second.
TEST(DownloadNoticeRules, OpenIsOfferedOnlyForFilesThatCannotRunByThemselves) {
  FakeDesktop desktop;
  const struct {
    std::vector<std::string> types;
    bool open;
  } cases[] = {
      {{"text/plain", "text/plain"}, true},
      {{"application/pdf", "application/pdf"}, true},
      {{"application/x-desktop", "text/plain"}, false},
      // A kind of executable, though also a kind of text.
      {{"application/x-shellscript", "text/plain"}, false},
      {{"text/x-python", "text/plain"}, false},
      {{"application/vnd.debian.binary-package", "application/octet-stream"}, false},
      {{"application/x-sharedlib", "application/x-sharedlib"}, false},
      // A harmless name does not hide what the bytes are.
      {{"text/plain", "application/x-executable"}, false},
      {{"text/plain", "application/x-ms-dos-executable"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.types.back());
    EXPECT_EQ(open_offered(desktop, c.types), c.open);
  }
}

// An empty result means there is no failure to tell. The reasons are fragments without a capital
// or full stop because the notices set them behind a colon, as in "could not be downloaded: the
// disk is full."
TEST(DownloadNoticeRules, FailuresAreToldInWordsButNotCancelling) {
  EXPECT_EQ(failure_reason(DownloadOutcome::Completed), std::nullopt);
  EXPECT_EQ(failure_reason(DownloadOutcome::Cancelled), std::nullopt);
  EXPECT_EQ(failure_reason(DownloadOutcome::Network), "the network connection was lost");
  EXPECT_EQ(failure_reason(DownloadOutcome::DiskFull), "the disk is full");
  EXPECT_EQ(failure_reason(DownloadOutcome::ServerRefused), "the server refused to send it");
  EXPECT_EQ(failure_reason(DownloadOutcome::NotWritable), "the file could not be written");
  EXPECT_EQ(failure_reason(DownloadOutcome::Failed), "something went wrong");
}

// Home is matched by whole path components, not by letters: /home/user2 begins with the letters of
// /home/u and still stays as it is. A trailing slash on either side makes no difference, and
// without a known home the path is shown in full.
TEST(DownloadNoticeRules, FoldersUnderHomeAreShownWithATilde) {
  const struct {
    const char* folder;
    std::optional<fs::path> home;
    const char* shown;
  } cases[] = {
      {"/home/u/Downloads", fs::path("/home/u"), "~/Downloads"},
      {"/home/u/Downloads/", fs::path("/home/u/"), "~/Downloads"},
      {"/home/u", fs::path("/home/u"), "~"},
      {"/home/user2/Downloads", fs::path("/home/u"), "/home/user2/Downloads"},
      {"/srv/Downloads", std::nullopt, "/srv/Downloads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(folder_for_display(c.folder, c.home), c.shown);
  }
}

TEST(DownloadNoticeRules, LauncherShowsTheShareOfAnnouncedBytesAndTheCount) {
  EXPECT_EQ(launcher_progress({}), std::nullopt);
  // Each pair holds the bytes received and the bytes announced, with 0 for a size the server did
  // not give. Such a download has a count but no fraction, unlike the empty list above, which
  // gives no value at all.
  const auto unknown = launcher_progress({{500, 0}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->count, 1u);
  EXPECT_EQ(unknown->fraction, std::nullopt);
  // Sizes the server did not announce count for the number, not the share;
  // more bytes than announced count as the whole.
  const auto mixed = launcher_progress({{250, 1000}, {9999, 0}, {3000, 1000}});
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->count, 3u);
  // 250 of 1000 and 3000 cut down to 1000 of 1000 make 1250 / 2000 = 0.625; the 9999 bytes enter
  // neither sum.
  EXPECT_DOUBLE_EQ(*mixed->fraction, 0.625);
}

TEST(DownloadNoticeTexts, NameFolderActionsAndSums) {
  // The test creates none of these files; the texts come from the values passed in. The flag
  // beside each file says whether Open may be offered, and the last argument whether the service
  // renders markup, which turns escaping on.
  const KnownFile report{"/home/u/Downloads/report (1).pdf", 1, 2};
  auto single = finished_notice({{report, true}}, "~/Downloads", false);
  EXPECT_EQ(single.text.title, "Download finished");
  EXPECT_EQ(single.text.body, "“report (1).pdf” is in ~/Downloads.");
  EXPECT_EQ(keys(single), (std::vector<std::string>{"open=Open", "show=Show in Folder"}));
  EXPECT_EQ(keys(finished_notice({{report, false}}, "~/Downloads", false)),
            std::vector<std::string>{"show=Show in Folder"});

  // A name is text, also for a service that renders markup.
  const KnownFile odd{"/d/<i>bold & co.txt", 1, 3};
  EXPECT_EQ(finished_notice({{odd, true}}, "/d", true).text.body,
            "“&lt;i&gt;bold &amp; co.txt” is in /d.");

  std::vector<FinishedDownload> seven;
  for (int i = 1; i <= 7; ++i)
    seven.push_back({{"/d/f" + std::to_string(i) + ".txt", 1, 10u + i, 0}, true});
  // Five names are listed and the rest counted, 7 - 5 = 2. Open is gone although each of the seven
  // files is marked as openable, since the summary offers only the action that covers them
  // together.
  auto summary = finished_notice(seven, "/d", false);
  EXPECT_EQ(summary.text.title, "7 files downloaded");
  EXPECT_EQ(summary.text.body,
            "f1.txt\nf2.txt\nf3.txt\nf4.txt\nf5.txt\nand 2 more\nThey are in /d.");
  EXPECT_EQ(keys(summary), std::vector<std::string>{"show=Show in Folder"});

  auto failed = failed_notice({{"big.iso", "the disk is full"}}, false);
  EXPECT_EQ(failed.text.title, "Download failed");
  EXPECT_EQ(failed.text.body, "“big.iso” could not be downloaded: the disk is full.");
  EXPECT_TRUE(failed.actions.empty());
  // A single failure reads as a sentence; several become one "name: reason" line each under a
  // title with their number.
  auto failures = failed_notice(
      {{"a.zip", "the disk is full"}, {"b.zip", "the network connection was lost"}}, false);
  EXPECT_EQ(failures.text.title, "2 downloads failed");
  EXPECT_EQ(failures.text.body, "a.zip: the disk is full\nb.zip: the network connection was lost");
}

TEST(DownloadFiles, InspectionClearsExecuteBitsAndKnowsTheFile) {
  Folder folder;
  // 10000 bytes exceed what inspection reads, so the head of 8192 below shows the cap. The mode
  // starts as 0755 with both set-id bits; 0644 afterwards means that those and the three execute
  // bits were dropped while the read and write bits stayed.
  const fs::path file = folder.write("tool", std::string(10000, 'x'),
                                     fs::perms(0755) | fs::perms::set_uid | fs::perms::set_gid);
  auto inspected = inspect_download(file);
  ASSERT_TRUE(inspected) << inspected.error();
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
  EXPECT_EQ(inspected->head.size(), 8192u);
  EXPECT_TRUE(is_same_file(inspected->file));
  // Its metadata written after it finished: still that file.
  fs::permissions(file, fs::perms(0600));
  // A mode change updates the inode's change time but neither its modification time nor its size,
  // so the identity must not depend on the change time.
  EXPECT_TRUE(is_same_file(inspected->file));

  // Moved away, a link to it in its place, another file that may reuse its
  // inode, new contents: no longer that file.
  const fs::path kept = folder.path() / "kept";
  fs::rename(file, kept);
  EXPECT_FALSE(is_same_file(inspected->file));
  fs::create_symlink(kept, file);
  // The link leads to the very inode that was inspected, so a check that followed it would find a
  // match. The path's own entry has to be looked at.
  EXPECT_FALSE(is_same_file(inspected->file));
  fs::remove(file);
  fs::remove(kept);
  folder.write("tool", "new");
  EXPECT_FALSE(is_same_file(inspected->file));
  auto again = inspect_download(file);
  ASSERT_TRUE(again);
  EXPECT_TRUE(is_same_file(again->file));
  // Appending keeps the inode but takes the size from 3 to 7 bytes, so the change shows even if
  // both writes fall into one tick of the file system's clock.
  std::ofstream(file, std::ios::app) << "more";
  EXPECT_FALSE(is_same_file(again->file));
}

TEST(DownloadFiles, InspectionRefusesWhatIsNoRegularFile) {
  Folder folder;
  const fs::path target = folder.write("target", "data", fs::perms(0755));
  // The target is a regular file, so the link itself is the only ground for refusing it.
  fs::create_symlink(target, folder.path() / "link");
  EXPECT_FALSE(inspect_download(folder.path() / "link"));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));  // not changed through the link
  // A plain open of a FIFO for reading blocks until a writer comes, and none comes here: a
  // blocking inspection would stall the test rather than fail it.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0644), 0);
  EXPECT_FALSE(inspect_download(folder.path() / "fifo"));  // and it does not hang
  EXPECT_FALSE(inspect_download(folder.path() / "missing"));
}

// The notices of downloads that end, on a fake desktop with a clock the test moves.
class DownloadNoticesTest : public ::testing::Test {
 protected:
  using Clock = DownloadNotices::Clock;

  // later() files a task under its due time instead of starting a timer, and now() reads the same
  // now_, so both agree on the time. Home is the temporary folder, which is why the notices below
  // say "~".
  DownloadNoticesTest()
      : notices_(DownloadNotices::create(
            {.desktop = &desktop_,
             .later =
                 [this](std::chrono::milliseconds delay, std::function<void()> task) {
                   planned_.emplace_back(now_ + delay, std::move(task));
                 },
             .present = [this] { ++presented_; },
             .home = folder_.path(),
             .now = [this] { return now_; }})) {}

  // A download the shell saves at `name`, as the platform reports it.
  platform::DownloadDestination start(const std::string& name) {
    // The two members left empty are the callbacks that follow() fills in. The test calls them on
    // the returned destination to play the platform's part.
    platform::DownloadDestination destination{folder_.path() / name, {}, {}};
    notices_->follow(destination);
    return destination;
  }
  platform::DownloadDestination finish(const std::string& name, const std::string& bytes) {
    auto destination = start(name);
    // Written before the end is reported, so that the file is there whenever the notice code looks
    // at it.
    folder_.write(name, bytes);
    destination.ended(DownloadOutcome::Completed);
    return destination;
  }
  // Moves the clock on, running what falls due.
  void pass(std::chrono::milliseconds time) {
    // The clock jumps to the end of the span before any task runs. A task that plans another one
    // therefore counts its delay from the new time, and one long step is not the same as several
    // short ones.
    now_ += time;
    // The search starts over after each task, because a task may call later() and so invalidate
    // the iterator. Tasks that are due run in the order they were planned, not by due time, until
    // a round finds none.
    for (bool ran = true; ran;) {
      ran = false;
      for (auto it = planned_.begin(); it != planned_.end(); ++it) {
        if (it->first > now_) continue;
        // Taken out and erased before the call: planned_ may grow and reallocate while the task
        // runs, and an entry left in place would run again.
        auto task = std::move(it->second);
        planned_.erase(it);
        task();
        ran = true;
        break;
      }
    }
  }
  // Needs at least one notice, as back() of an empty container is undefined.
  const FakeDesktop::Shown& last() const { return desktop_.notices.back(); }

  // The members up to presented_ stand before notices_ because its callbacks use them: they exist
  // when it is created and outlive it on destruction.
  Folder folder_;
  FakeDesktop desktop_;
  Clock::time_point now_{};
  std::vector<std::pair<Clock::time_point, std::function<void()>>> planned_;
  int presented_ = 0;
  std::shared_ptr<DownloadNotices> notices_;
};

TEST_F(DownloadNoticesTest, AFinishedDownloadIsToldOnceItsBurstSettlesWithItsActions) {
  auto destination = finish("notes.txt", "plain words");
  EXPECT_TRUE(desktop_.notices.empty());  // others may still end with it
  // The entry among the recent files is made when the download ends and does not wait for the
  // notice.
  EXPECT_EQ(desktop_.recent, std::vector<fs::path>{folder_.path() / "notes.txt"});
  pass(kNoticeSettle);
  ASSERT_EQ(desktop_.notices.size(), 1u);
  EXPECT_EQ(last().replaces, 0u);
  EXPECT_EQ(last().notice.text.body, "“notes.txt” is in ~.");
  EXPECT_EQ(keys(last().notice), (std::vector<std::string>{"open=Open", "show=Show in Folder"}));

  // Plays the user's clicks. "default" is not among the offered actions, yet it is obeyed and
  // calls present. One element in each list below shows that no key sets off the effect of
  // another.
  last().on_action("open");
  last().on_action("show");
  last().on_action("default");
  EXPECT_EQ(desktop_.opened, std::vector<fs::path>{folder_.path() / "notes.txt"});
  EXPECT_EQ(desktop_.shown_files, std::vector<fs::path>{folder_.path() / "notes.txt"});
  EXPECT_EQ(presented_, 1);
}

// "install.sh" holds only "echo", so its name has to give it away. "notes.txt" and "tool" have
// harmless names, and their first bytes must do it: a "#!" line and the ELF signature. That
// signature is split into two literals because the E would otherwise be read as a further digit of
// the hex escape.
TEST_F(DownloadNoticesTest, ProgramsGetNoOpenWhateverTheirName) {
  for (const auto& [name, bytes] :
       std::vector<std::pair<std::string, std::string>>{{"run.desktop", "[Desktop Entry]"},
                                                        {"install.sh", "echo"},
                                                        {"notes.txt", "#!/bin/sh\nrm -rf ~"},
                                                        {"tool",
                                                         "\x7f"
                                                         "ELF\x02\x01"}}) {
    SCOPED_TRACE(name);
    finish(name, bytes);
    // Waiting out the burst as well gives each file a notice of its own; closer together they
    // would be summed up.
    pass(kNoticeBurst + kNoticeSettle);
    EXPECT_EQ(keys(last().notice), std::vector<std::string>{"show=Show in Folder"});
    last().on_action("open");  // not offered: not obeyed either
    EXPECT_TRUE(desktop_.opened.empty());
  }
}

TEST_F(DownloadNoticesTest, AFileRemovedOrReplacedSinceGetsNoAction) {
  finish("c.txt", "c");
  pass(kNoticeSettle);
  ASSERT_EQ(last().notice.text.body, "“c.txt” is in ~.");
  fs::remove(folder_.path() / "c.txt");
  last().on_action("open");
  last().on_action("show");
  // The path is right again but the file is not: 25 bytes where the notice knew one of a single
  // byte. The check happens when the action arrives, against the file the notice was made for.
  folder_.write("c.txt", "another file by that name");
  last().on_action("open");
  last().on_action("show");
  EXPECT_TRUE(desktop_.opened.empty());
  EXPECT_TRUE(desktop_.shown_files.empty());
}

TEST_F(DownloadNoticesTest, BurstsAreSummedUpInOneNoticeThatShowsTheFolder) {
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
    finish(name, "x");
    // The steps must stay shorter than kNoticeSettle, or the first file would get a notice before
    // the third has ended.
    pass(std::chrono::milliseconds(100));
  }
  pass(kNoticeSettle);
  ASSERT_EQ(desktop_.notices.size(), 1u);
  EXPECT_EQ(last().notice.text.title, "3 files downloaded");
  last().on_action("show");
  EXPECT_EQ(desktop_.shown_folders, std::vector<fs::path>{folder_.path()});

  // One more soon after joins the notice on screen, which is replaced.
  const auto first = last().handle;
  // With the first file at 0 ms the clock stood at 300 ms + kNoticeSettle, and this moves it to
  // kNoticeBurst - 200 ms. The fourth file thus falls inside the burst even when counted from the
  // first one. It takes a kNoticeBurst more than 500 ms longer than kNoticeSettle, or the clock
  // would not move forward.
  pass(kNoticeBurst - kNoticeSettle - std::chrono::milliseconds(500));
  finish("4.txt", "x");
  pass(kNoticeSettle);
  ASSERT_EQ(desktop_.notices.size(), 2u);
  EXPECT_EQ(last().replaces, first);
  // The replacement counts the earlier three as well, since their notice disappears from the
  // screen.
  EXPECT_EQ(last().notice.text.title, "4 files downloaded");

  // Later, a notice of its own.
  pass(kNoticeBurst + std::chrono::milliseconds(1));
  finish("5.txt", "x");
  pass(kNoticeSettle);
  EXPECT_EQ(last().replaces, 0u);
  EXPECT_EQ(last().notice.text.title, "Download finished");
}

TEST_F(DownloadNoticesTest, AHundredDownloadsAtOnceMakeOneNotice) {
  for (int i = 0; i < 100; ++i) finish("f" + std::to_string(i) + ".bin", "x");
  pass(kNoticeSettle);
  ASSERT_EQ(desktop_.notices.size(), 1u);
  EXPECT_EQ(last().notice.text.title, "100 files downloaded");
}

TEST_F(DownloadNoticesTest, FailuresHaveTheirOwnNoticeAndQuittingIsNone) {
  auto lost = start("video.mp4");
  auto full = start("disk.iso");
  auto quit = start("late.zip");
  lost.ended(DownloadOutcome::Network);
  pass(kNoticeSettle);
  ASSERT_EQ(desktop_.notices.size(), 1u);
  EXPECT_EQ(last().notice.text.body,
            "“video.mp4” could not be downloaded: the network connection was lost.");
  last().on_action("default");
  EXPECT_EQ(presented_, 1);

  // After stop() even a true failure such as a full disk makes no notice, so the number stays at
  // 1, and the last state sent to the launcher is the empty one.
  notices_->stop();
  full.ended(DownloadOutcome::DiskFull);
  quit.ended(DownloadOutcome::Cancelled);
  pass(kNoticeBurst);
  EXPECT_EQ(desktop_.notices.size(), 1u);
  EXPECT_FALSE(desktop_.launcher.back());
}

TEST_F(DownloadNoticesTest, TheLauncherFollowsProgressAndIsClearedByTheLastEnd) {
  auto a = start("a.bin");
  auto b = start("b.bin");
  ASSERT_TRUE(desktop_.launcher.back());
  EXPECT_EQ(desktop_.launcher.back()->count, 2u);
  a.progressed(100, 1000);
  // Nothing is announced for b yet, so it is part of the count of 2 but not of the share: 100 /
  // 1000.
  EXPECT_DOUBLE_EQ(*desktop_.launcher.back()->fraction, 0.1);
  const auto sent = desktop_.launcher.size();
  a.progressed(101, 1000);  // less than a whole percent more: not sent again
  EXPECT_EQ(desktop_.launcher.size(), sent);
  b.progressed(500, 1000);
  // (101 + 500) / 2000 = 0.3005. The byte that was not worth an update of its own had still been
  // recorded.
  EXPECT_DOUBLE_EQ(*desktop_.launcher.back()->fraction, 0.3005);
  a.ended(DownloadOutcome::Network);
  EXPECT_EQ(desktop_.launcher.back()->count, 1u);
  // The bytes of a leave both sums when it ends, which leaves 500 / 1000.
  EXPECT_DOUBLE_EQ(*desktop_.launcher.back()->fraction, 0.5);
  folder_.write("b.bin", "x");
  b.ended(DownloadOutcome::Completed);
  EXPECT_FALSE(desktop_.launcher.back());
}

TEST_F(DownloadNoticesTest, ReportsAfterTheNoticesAreGoneDoNothing) {
  auto destination = start("a.bin");
  // The destination still holds its callbacks after this, so they have to find out that the object
  // is gone instead of using it. The file is written all the same, so that a completion that did
  // get through would leave an entry in recent.
  notices_.reset();
  folder_.write("a.bin", "x");
  destination.progressed(1, 2);
  destination.ended(DownloadOutcome::Completed);
  EXPECT_TRUE(desktop_.notices.empty());
  EXPECT_TRUE(desktop_.recent.empty());
}

}  // namespace
}  // namespace velmar
