"""Downloads that never vanish in the real shell: a Downloads folder that does
not exist yet, names too long for the file system, failed downloads, and the
terminal and session signals that end the program during a download."""

import os
import signal
import threading
import time
import unittest
import urllib.parse

from harness import ShellTestCase, wait_until

HANGUL_NAME = "가" * 82 + ".pdf"  # 250 bytes


def page(body, script=""):
    return f"<!doctype html><meta charset=utf-8><title>page</title><body>{body}<script>{script}</script></body>"


def attachment(name):
    return {"Content-Type": "application/octet-stream",
            "Content-Disposition": "attachment; filename*=UTF-8''" + urllib.parse.quote(name)}


class DownloadsTest(ShellTestCase):
    def listing(self, shell):
        return sorted(os.listdir(shell.downloads)) if os.path.isdir(shell.downloads) else []

    def test_missing_folder_is_made_and_a_long_name_is_shortened(self):
        self.server.file("/long", b"%PDF-1.4 long", attachment(HANGUL_NAME))
        self.server.page("/", page("<a id=a download href='/long'>x</a>",
                                   "const a = document.getElementById('a');"
                                   "a.click(); setTimeout(() => a.click(), 600);"))
        shell = self.start_shell(downloads="named")
        first, second = "가" * 80 + ".pdf", "가" * 78 + " (1).pdf"

        def settled():
            names = self.listing(shell)
            return names if len(names) == 2 and not any(n.endswith(".wkdownload") for n in names) else None

        self.assertEqual(wait_until(settled, 20, 0.2, "both downloads"), sorted([first, second]))
        for name in (first, second):
            with open(os.path.join(shell.downloads, name), "rb") as saved:
                self.assertEqual(saved.read(), b"%PDF-1.4 long")

    def test_a_failed_download_leaves_nothing_behind(self):
        def cut_short(handler):
            handler.send_response(200)
            for key, value in attachment("broken.bin").items():
                handler.send_header(key, value)
            handler.send_header("Content-Length", "1000000")
            handler.end_headers()
            handler.wfile.write(b"x" * 1000)
            handler.wfile.flush()
            handler.close_connection = True
            handler.connection.shutdown(2)

        self.server.handler("/broken", cut_short)
        self.server.page("/", page("<a id=a download href='/broken'>x</a>",
                                   "document.getElementById('a').click();"))
        shell = self.start_shell()
        wait_until(lambda: self.server.requests_to("/broken"), what="the download request")
        time.sleep(2.0)
        self.assertEqual(self.listing(shell), [])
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
                wait_until(lambda: self.listing(shell), 15, 0.1, "the download to start")
                time.sleep(0.5)
                if signum == signal.SIGINT:
                    os.killpg(shell.pid, signum)  # as Ctrl+C reaches the whole process group
                else:
                    os.kill(shell.pid, signum)
                self.assertEqual(shell.wait(), 0)
                self.assertEqual(self.listing(shell), [])
                shell.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
