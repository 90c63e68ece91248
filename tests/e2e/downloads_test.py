"""Downloads that never vanish in the real shell: a Downloads folder that does
not exist yet, names too long for the file system, failed downloads, and the
terminal and session signals that end the program during a download. Links
planted in the Downloads folder are never followed, replaced or removed; a
desktop that names no Downloads folder, and a bad HOME, keep downloads and
data out of the working folder."""

import os
import pwd
import shutil
import signal
import tempfile
import threading
import unittest

from harness import ShellTestCase, attachment, cut_short_download, wait_until

NSS_WRAPPER = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so"

HANGUL_NAME = "가" * 82 + ".pdf"  # 250 bytes


def page(body, script=""):
    return f"<!doctype html><meta charset=utf-8><title>page</title><body>{body}<script>{script}</script></body>"


class DownloadsTest(ShellTestCase):
    def listing(self, shell):
        return sorted(os.listdir(shell.downloads)) if os.path.isdir(shell.downloads) else []

    def settled(self, folder, count):
        """The names in `folder` once `count` files are there and none is
        partial; links are no downloads. A name the shell claimed holds an
        empty file until the finished download is renamed over it, and every
        download here has bytes: an empty file is one still under way."""
        def empty(name):
            try:
                return os.path.getsize(os.path.join(folder, name)) == 0
            except FileNotFoundError:
                return True  # gone since the listing: the folder still changes

        def done():
            names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
            links = [n for n in names if os.path.islink(os.path.join(folder, n))]
            partial = [n for n in names
                       if n not in links and (n.endswith(".wkdownload") or empty(n))]
            saved = len(names) - len(links) - len(partial)
            return names if saved >= count and not partial else None
        return wait_until(done, 20, 0.1, f"{count} downloads in {folder}")

    def outside_folder(self):
        folder = tempfile.mkdtemp(prefix="velmar-e2e-outside-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def download_page(self, names, body=b"the page's bytes", folder=None):
        """A page that downloads each of `names` in turn; with several, each
        after the one before has its file in `folder`, since a click that
        comes while the one before is still a navigation replaces it."""
        links = ""
        for i, name in enumerate(names):
            self.server.file(f"/file{i}", body, attachment(name))
            links += f"<a download href='/file{i}'>{i}</a>"
        if len(names) > 1:
            before = set(os.listdir(folder))

            def started(count):
                def answer(handler):
                    made = len([n for n in set(os.listdir(folder)) - before
                                if not n.endswith(".wkdownload")]) >= count
                    handler._send(200 if made else 404, {"Content-Type": "text/plain"}, b"")
                return answer
            for count in range(1, len(names)):
                self.server.handler(f"/started/{count}", started(count))
        self.server.page("/", page(links, """(async () => {
          const links = [...document.querySelectorAll('a')];
          for (const [i, a] of links.entries()) {
            if (i > 0) while (!(await fetch('/started/' + i)).ok) await new Promise((r) => setTimeout(r, 50));
            a.click();
          }
        })();"""))

    def test_links_planted_at_a_temporary_name_are_never_followed(self):
        outside = self.outside_folder()
        victim = os.path.join(outside, "victim")
        with open(victim, "wb") as file:
            file.write(b"precious")
        os.mkdir(os.path.join(outside, "directory"))
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        downloads = os.path.join(home, "Downloads")
        os.makedirs(downloads)
        planted = {
            "file.bin.wkdownload": victim,
            "dangling.bin.wkdownload": os.path.join(outside, "made-by-nobody"),
            "directory.bin.wkdownload": os.path.join(outside, "directory"),
        }
        for name, target in planted.items():
            os.symlink(target, os.path.join(downloads, name))
        self.download_page(["file.bin", "dangling.bin", "directory.bin"], folder=downloads)
        shell = self.start_shell(home=home)

        names = self.settled(downloads, 3)
        saved = ["file (1).bin", "dangling (1).bin", "directory (1).bin"]
        self.assertEqual(names, sorted(saved + list(planted)))
        for name in saved:
            with open(os.path.join(downloads, name), "rb") as file:
                self.assertEqual(file.read(), b"the page's bytes", name)
        for name, target in planted.items():
            self.assertEqual(os.readlink(os.path.join(downloads, name)), target)
        with open(victim, "rb") as file:
            self.assertEqual(file.read(), b"precious")
        self.assertEqual(sorted(os.listdir(outside)), ["directory", "victim"])
        self.assertEqual(os.listdir(os.path.join(outside, "directory")), [])
        self.assertIsNone(shell.process.poll())

    def test_without_a_desktop_downloads_folder_downloads_go_to_downloads_in_home(self):
        # No user-dirs.dirs at all, and one that names the home folder itself.
        for dirs in (None, 'XDG_DOWNLOAD_DIR="$HOME/"\n'):
            with self.subTest(dirs=dirs):
                self.server.requests.clear()
                home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
                if dirs:
                    os.makedirs(os.path.join(home, ".config"))
                    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as file:
                        file.write(dirs)
                self.download_page(["report.pdf"])
                shell = self.start_shell(home=home, downloads=False)
                self.assertEqual(self.settled(shell.downloads, 1), ["report.pdf"])
                self.assertEqual(os.listdir(shell.workdir), [])
                self.assertNotIn("report.pdf", os.listdir(home))
                shell.cleanup()

    def test_a_bad_home_is_replaced_by_the_accounts_home_folder(self):
        """With HOME relative or missing, the account's home folder from the
        password database (a stand-in one here) takes its place: data and
        downloads go there, nothing into the working folder."""
        if os.environ.get("VELMAR_E2E_ASAN"):
            # The stand-in database opens libc with RTLD_DEEPBIND, which the
            # sanitizer runtime refuses: the shell would never start.
            self.skipTest("nss_wrapper cannot run under the address sanitizer")
        self.assertTrue(os.path.exists(NSS_WRAPPER), "libnss-wrapper is not installed")
        account_home = self.outside_folder()
        me = pwd.getpwuid(os.getuid())
        passwd = os.path.join(self.outside_folder(), "passwd")
        with open(passwd, "w") as file:
            file.write(f"{me.pw_name}:x:{me.pw_uid}:{me.pw_gid}::{account_home}:/bin/sh\n")
        group = os.path.join(self.outside_folder(), "group")
        with open(group, "w") as file:
            file.write(f"velmar:x:{me.pw_gid}:\n")
        missing = os.path.join(self.outside_folder(), "missing")
        for home in ("relative/dir", missing):
            with self.subTest(home=home):
                shutil.rmtree(os.path.join(account_home, "Downloads"), True)
                self.download_page(["report.pdf"])
                # Without the XDG variables every folder derives from HOME.
                shell = self.start_shell(downloads=False, env={
                    "HOME": home, "LD_PRELOAD": NSS_WRAPPER, "NSS_WRAPPER_PASSWD": passwd,
                    "NSS_WRAPPER_GROUP": group, "XDG_CONFIG_HOME": None, "XDG_DATA_HOME": None,
                    "XDG_CACHE_HOME": None})
                downloads = os.path.join(account_home, "Downloads")
                self.assertEqual(self.settled(downloads, 1), ["report.pdf"])
                self.assertTrue(os.path.isdir(os.path.join(account_home, ".local", "share",
                                                           "kr.velmar.desktop")))
                self.assertEqual(os.listdir(shell.workdir), [])
                self.assertFalse(os.path.exists(missing))
                log = shell.error_output()
                self.assertIn(f"HOME \"{home}\" is not", log)
                self.assertIn(f"using the account's home folder {account_home}", log)
                self.assertNotIn("CRITICAL", log)
                shell.cleanup()

    def test_missing_folder_is_made_and_a_long_name_is_shortened(self):
        self.server.file("/long", b"%PDF-1.4 long", attachment(HANGUL_NAME))
        # The second click once the first download has its file (see download_page).
        self.server.handler("/started/1", lambda handler: handler._send(
            200 if self.listing(shell) else 404, {"Content-Type": "text/plain"}, b""))
        self.server.page("/", page("<a id=a download href='/long'>x</a>", """(async () => {
          const a = document.getElementById('a');
          a.click();
          while (!(await fetch('/started/1')).ok) await new Promise((r) => setTimeout(r, 50));
          a.click();
        })();"""))
        shell = self.start_shell(downloads="named")
        first, second = "가" * 80 + ".pdf", "가" * 78 + " (1).pdf"

        self.assertEqual(self.settled(shell.downloads, 2), sorted([first, second]))
        for name in (first, second):
            with open(os.path.join(shell.downloads, name), "rb") as saved:
                self.assertEqual(saved.read(), b"%PDF-1.4 long")

    def test_a_failed_download_leaves_nothing_behind_but_what_was_there(self):
        self.server.handler("/broken", cut_short_download("broken.bin"))
        self.server.page("/", page("<a id=a download href='/broken'>x</a>",
                                   "document.getElementById('a').click();"))
        # A link to a folder at the temporary name once made the download fail
        # and the clean-up remove the link.
        outside = self.outside_folder()
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        os.makedirs(os.path.join(home, "Downloads"))
        os.symlink(outside, os.path.join(home, "Downloads", "broken.bin.wkdownload"))
        shell = self.start_shell(home=home)
        try:
            wait_until(lambda: "failed and was removed" in shell.error_output(),
                       what="the cut-short download to fail")
        except AssertionError as error:
            raise AssertionError(f"{error}; the shell said:\n{shell.error_output()}") from None
        self.assertEqual(self.listing(shell), ["broken.bin.wkdownload"])
        self.assertEqual(os.readlink(os.path.join(shell.downloads, "broken.bin.wkdownload")), outside)
        self.assertIsNone(shell.process.poll())

    def test_terminal_and_session_signals_end_like_quit_and_remove_partial_downloads(self):
        release = threading.Event()
        self.addCleanup(release.set)

        def slow(handler):
            handler.send_response(200)
            for key, value in attachment("slow.bin").items():
                handler.send_header(key, value)
            handler.send_header("Content-Length", str(64 * 1024 * 1024))
            handler.end_headers()
            handler.wfile.write(b"y" * 65536)
            handler.wfile.flush()
            release.wait(30)

        self.server.handler("/slow", slow)
        for signum in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signal.Signals(signum).name):
                self.server.requests.clear()
                self.server.page("/", page("<a id=a download href='/slow'>x</a>",
                                           "document.getElementById('a').click();"))
                shell = self.start_shell()
                # Under way: WebKit's temporary file holds the first bytes sent.
                partial = os.path.join(shell.downloads, "slow.bin.wkdownload")
                wait_until(lambda: os.path.isfile(partial) and os.path.getsize(partial) >= 65536,
                           15, 0.1, f"the download to start (have {self.listing(shell)})")
                if signum == signal.SIGINT:
                    os.killpg(shell.pid, signum)  # as Ctrl+C reaches the whole process group
                else:
                    os.kill(shell.pid, signum)
                self.assertEqual(shell.wait(), 0)
                self.assertEqual(self.listing(shell), [])
                shell.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
