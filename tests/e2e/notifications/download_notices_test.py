"""What the user hears of downloads in the real shell: a notification when one
finishes (with Open and Show in Folder) or fails, bursts summed up in one,
Open never offered for programs, the file manager asked over the session bus,
recent files, and progress on the launcher entry. The notification service,
the file manager and the dock are stand-ins on the test's own session bus; the
desktop's default program is a stub that writes down what it was given."""

import os
import stat
import sys
import tempfile
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import (ShellTestCase, attachment, cut_short_download, never,  # noqa: E402
                     wait_until)
from notifications_test import NotificationService, StandIn  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER_ENTRY = "application://kr.velmar.desktop.desktop"

with open("/bin/true", "rb") as program:
    ELF = program.read()


class FakeDesktop(StandIn):
    """The stand-in file manager and dock; `seen` holds what they received."""

    def __init__(self, bus_env, file_manager=True):
        super().__init__("fake_desktop.py", [] if file_manager else ["--no-file-manager"],
                         bus_env, "the stand-in desktop")
        self.seen = self.received

    def launcher(self):
        with self.lock:
            return [v for v in self.seen if v.get("signal") == "Update"]

    def calls(self, method):
        with self.lock:
            return [v["uris"] for v in self.seen if v.get("call") == method]


class DownloadNoticesTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.session_bus()

    def services(self, file_manager=True):
        service = NotificationService(self.bus)
        self.addCleanup(service.stop)
        desktop = FakeDesktop(self.bus, file_manager)
        self.addCleanup(desktop.stop)
        return service, desktop

    def home_with_default_program(self):
        """A HOME whose desktop opens text files, launchers, scripts, programs and
        folders with a stub that appends each path it gets to opened.log."""
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        opener = os.path.join(home, "opener.sh")
        with open(opener, "w") as file:
            file.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{home}/opened.log"\n')
        os.chmod(opener, 0o755)
        applications = os.path.join(home, ".local", "share", "applications")
        os.makedirs(applications)
        types = ["text/plain", "application/x-desktop", "application/x-shellscript",
                 "application/x-executable", "inode/directory"]
        with open(os.path.join(applications, "velmar-test-opener.desktop"), "w") as file:
            file.write("[Desktop Entry]\nType=Application\nName=Opener\n"
                       f"Exec={opener} %f\nMimeType={';'.join(types)};\n")
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "mimeapps.list"), "w") as file:
            file.write("[Default Applications]\n"
                       + "".join(f"{t}=velmar-test-opener.desktop\n" for t in types))
        return home

    def opened(self, shell):
        try:
            with open(os.path.join(shell.home, "opened.log")) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def download(self, files):
        """The page downloads each (name, bytes) of `files`, each once the one
        before has its file: a click during the one before's navigation would
        replace it."""
        links = ""
        for i, (name, body) in enumerate(files):
            self.server.file(f"/file{i}", body, attachment(name))
            links += f"<a download href='/file{i}'>{i}</a>"
        names = [name for name, _ in files]

        def started(count):
            def answer(handler):
                made = [n for n in os.listdir(self.downloads) if n in names]
                handler._send(200 if len(made) >= count else 404, {"Content-Type": "text/plain"}, b"")
            return answer
        for count in range(1, len(files)):
            self.server.handler(f"/started/{count}", started(count))
        self.server.page("/", "<!doctype html><body>" + links + """<script>(async () => {
          for (const [i, a] of [...document.querySelectorAll('a')].entries()) {
            if (i > 0) while (!(await fetch('/started/' + i)).ok) await new Promise((r) => setTimeout(r, 50));
            a.click();
          }
        })();</script>""")

    def start(self, home=None):
        # Debug lines: a failure prints the log, which then says what the shell did.
        shell = self.start_shell(home=home or self.home_with_default_program(),
                                 env={**self.bus, "G_MESSAGES_DEBUG": "velmar"})
        self.downloads = shell.downloads
        return shell

    def test_a_finished_download_is_told_and_its_actions_open_and_show_it(self):
        service, desktop = self.services()
        home = self.home_with_default_program()
        self.downloads = os.path.join(home, "Downloads")
        self.download([("notes.txt", b"plain words\n")])
        shell = self.start(home)
        notice = service.notified("Download finished")
        path = os.path.join(shell.downloads, "notes.txt")
        self.assertEqual(notice["body"], "“notes.txt” is in ~/Downloads.")
        self.assertEqual(notice["actions"], ["default", "", "open", "Open", "show", "Show in Folder"])
        self.assertEqual((notice["app"], notice["desktop-entry"]), ("velmar", "kr.velmar.desktop"))

        # The desktop's recent files know it, as they know other programs' files.
        uri = "file://" + urllib.parse.quote(path)
        recent = os.path.join(home, ".local", "share", "recently-used.xbel")
        wait_until(lambda: os.path.exists(recent) and uri in open(recent).read(), 10,
                   what=f"{uri} in the recent files")

        service.send(f"action {notice['id']} open")
        wait_until(lambda: self.opened(shell) == [path], 10, what="the default program to open the file")
        service.send(f"action {notice['id']} show")
        wait_until(lambda: desktop.calls("ShowItems") == [[uri]], 10, what="the file manager to show it")
        self.assertEqual(os.stat(path).st_mode & 0o7111, 0)
        with open(path, "rb") as file:
            self.assertEqual(file.read(), b"plain words\n")

        # The launcher counted the download and was cleared when it ended.
        updates = desktop.launcher()
        self.assertTrue(updates, "no launcher signal")
        self.assertTrue(all(u["app"] == LAUNCHER_ENTRY for u in updates), updates)
        self.assertTrue(any(u["count-visible"] and u["count"] == 1 for u in updates), updates)
        self.assertEqual((updates[-1]["count-visible"], updates[-1]["progress-visible"]), (False, False))

    def test_programs_get_only_show_in_folder_which_opens_the_folder_without_a_file_manager(self):
        service, desktop = self.services(file_manager=False)
        programs = [("start.desktop", b"[Desktop Entry]\nType=Application\nName=x\nExec=touch /tmp/pwned\n"),
                    ("install.sh", b"#!/bin/sh\necho installing\n"),
                    ("tool", ELF)]
        for name, body in programs:
            with self.subTest(name):
                service.calls.clear()
                self.download([(name, body)])
                shell = self.start()
                notice = service.notified("Download finished")
                self.assertEqual(notice["body"], f"“{name}” is in ~/Downloads.")
                self.assertEqual(notice["actions"], ["default", "", "show", "Show in Folder"])
                # Not offered, so not obeyed either.
                service.send(f"action {notice['id']} open")
                never(lambda: self.opened(shell), 1.5, what="the program to be opened")
                path = os.path.join(shell.downloads, name)
                self.assertEqual(os.stat(path).st_mode & 0o7111, 0, oct(os.stat(path).st_mode))
                # No file manager on the bus: the folder opens in the default program.
                service.send(f"action {notice['id']} show")
                wait_until(lambda: self.opened(shell) == [shell.downloads], 10,
                           what="the folder to be opened")
                shell.cleanup()

    def test_a_dropped_connection_and_a_refusal_are_told_as_failures(self):
        service, _ = self.services()

        def refuse(handler):
            handler._send(403, {"Content-Type": "text/html", **attachment("report.pdf")},
                          b"<h1>Forbidden</h1>")

        self.server.handler("/broken", cut_short_download("broken.bin"))
        self.server.handler("/refused", refuse)
        for path, body in (("/broken", "“broken.bin” could not be downloaded: the network connection was lost."),
                           ("/refused", "“report.pdf” could not be downloaded: the server refused to send it.")):
            with self.subTest(path):
                service.calls.clear()
                self.server.page("/", f"<a id=a download href='{path}'>x</a><script>a.click()</script>")
                shell = self.start()
                notice = service.notified("Download failed")
                self.assertEqual(notice["body"], body)
                self.assertEqual(notice["actions"], ["default", ""])
                self.assertEqual(os.listdir(shell.downloads), [])
                shell.cleanup()

    def test_a_burst_of_downloads_is_summed_up_in_one_notification(self):
        service, desktop = self.services()
        home = self.home_with_default_program()
        self.downloads = os.path.join(home, "Downloads")
        self.download([("a.txt", b"a"), ("b.txt", b"b"), ("c.txt", b"c")])
        self.start(home)
        summary = service.notified("3 files downloaded")
        self.assertEqual(summary["body"], "a.txt\nb.txt\nc.txt\nThey are in ~/Downloads.")
        self.assertEqual(summary["actions"], ["default", "", "show", "Show in Folder"])
        # One notification left on the desktop: an earlier one of the burst was
        # replaced in place or, when the service had not yet named it, closed.
        def open_ids():
            with service.lock:
                ids = {c["id"] for c in service.calls if c["call"] == "Notify"}
                return ids - {c["id"] for c in service.calls if c["call"] == "CloseNotification"}
        wait_until(lambda: open_ids() == {summary["id"]}, 10,
                   what=f"only the summary to stay open among {service.calls}")
        service.send(f"action {summary['id']} show")
        wait_until(lambda: desktop.calls("ShowFolders") == [["file://" + urllib.parse.quote(self.downloads)]],
                   10, what="the file manager to show the folder")

    def test_the_launcher_shows_progress_going_up_and_is_cleared(self):
        _, desktop = self.services()
        half = threading.Event()
        self.addCleanup(half.set)
        size = 4 * 1024 * 1024

        def slow(handler):
            handler.send_response(200)
            for key, value in attachment("big.bin").items():
                handler.send_header(key, value)
            handler.send_header("Content-Length", str(size))
            handler.end_headers()
            handler.wfile.write(b"z" * (size // 2))
            handler.wfile.flush()
            half.wait(30)
            handler.wfile.write(b"z" * (size // 2))

        self.server.handler("/big", slow)
        self.server.page("/", "<a id=a download href='/big'>x</a><script>a.click()</script>")
        self.start()

        def halfway():
            return [u for u in desktop.launcher() if u["progress-visible"] and u["progress"] >= 0.45]
        first = wait_until(halfway, 20, what=f"progress halfway in {desktop.launcher()}")[0]
        self.assertEqual((first["count"], first["count-visible"]), (1, True))
        self.assertLess(first["progress"], 0.55)
        half.set()
        wait_until(lambda: not desktop.launcher()[-1]["count-visible"], 20, what="the progress to be cleared")
        progress = [u["progress"] for u in desktop.launcher() if u["progress-visible"]]
        self.assertEqual(progress, sorted(progress))
        self.assertGreater(progress[-1], 0.9)
        self.assertFalse(desktop.launcher()[-1]["progress-visible"])


if __name__ == "__main__":
    unittest.main()
