"""A page that cannot be shown in the real shell: the offline page while the
hosted server is unreachable, retried until it is back, and the back-off after
content-process crashes in a row, with the crash page while it waits."""

import os
import re
import signal
import subprocess
import time
import unittest

import harness
from harness import (WEB_PROCESS, ShellTestCase, ORIGIN, geometry, never, painted_script,
                     report_script, wait_until)

BUILTIN_BACKGROUND = "FBFAF4"  # the built-in pages' ground, the icon's off-white


class RecoveryTest(ShellTestCase):
    def pixel(self, window):
        """The colour of a point of the web view well away from any text."""
        x, y, _, _ = geometry(self.display, window)
        text = self.x("import", "-window", "root", "-crop", f"1x1+{x + 20}+{y + 200}",
                      "-depth", "8", "txt:-")
        found = re.search(r"#([0-9A-Fa-f]{6})\b", text.splitlines()[-1])
        return found.group(1).upper() if found else ""

    def test_offline_start_shows_the_offline_page_and_retries_until_the_server_is_back(self):
        type(self).server.stop()
        shell = self.start_shell()
        window = shell.window_id(self.display)
        wait_until(lambda: self.pixel(window) == BUILTIN_BACKGROUND, 15, 0.2, "the offline page")
        # Through the first retry (after 1 s) with nothing listening.
        never(lambda: shell.process.poll() is not None
              and f"exit {shell.process.returncode}: {shell.error_output()}", 2.0,
              what="the shell ended while offline")

        type(self).server = harness.PageServer()
        self.server.page("/", "<!doctype html><title>hosted</title><body style='background:#fff'><script>"
                         + report_script("loaded", "location.href") + "</script>")
        # Retries come at growing intervals (1 s, 2 s, 4 s, 8 s…) and load the address that failed.
        self.assertEqual(self.server.report("loaded", timeout=20), ORIGIN + "/")
        wait_until(lambda: self.pixel(window) == "FFFFFF", 10, 0.2, "the hosted page")

    def test_crash_loops_back_off_and_show_the_crash_page(self):
        # Reported once drawn: by then the shell has heard of the commit, so each
        # kill is a crash of the page it reloaded, not of a load still starting.
        self.server.page("/", "<!doctype html><title>hosted</title><body style='background:#fff'><script>"
                         + painted_script("loaded") + "</script>")
        shell = self.start_shell()
        window = shell.window_id(self.display)
        waits, crash_page_seen = [], []
        for kill in range(1, 7):
            self.server.report("loaded", count=kill, timeout=20)
            for pid in wait_until(lambda: shell.descendants(WEB_PROCESS), what="the web process"):
                os.kill(pid, signal.SIGKILL)
            killed = time.monotonic()
            seen = False
            while len(self.server.reports_named("loaded")) <= kill:
                # Generous: on a loaded machine a new content process alone can take seconds.
                self.assertLess(time.monotonic() - killed, 60,
                                f"the page did not come back after crash {kill}:\n"
                                + shell.error_output())
                seen = seen or self.pixel(window) == BUILTIN_BACKGROUND
                time.sleep(0.1)
            waits.append(time.monotonic() - killed)
            crash_page_seen.append(seen)
        # At once, then 0.5 s, 1 s, 2 s, 4 s, 8 s before each reload (each plus
        # the time a new content process takes to load the page), and from the
        # fourth crash in a row the crash page stands in while waiting.
        log = f"{waits}; the shell said:\n{shell.error_output()}"
        self.assertEqual(crash_page_seen[:3], [False] * 3, log)
        self.assertTrue(crash_page_seen[5], log)
        self.assertGreater(waits[5], 8.0, log)
        self.assertGreater(waits[5], waits[0] + 4.0, log)
        wait_until(lambda: self.pixel(window) == "FFFFFF", 10, 0.2, "the hosted page back")
        self.assertIsNone(shell.process.poll())

    def test_a_crash_reloads_the_route_a_single_page_application_moved_to(self):
        # The first load moves with pushState and then a fragment, as an
        # application's router does. It reports after an invoke has been
        # answered: the shell has then heard of the moves, which the web
        # process sent it before the invoke.
        moves = ("(async () => { if (location.pathname === '/') {"
                 " history.pushState(null, '', '/chats/42'); location.hash = 'last'; }"
                 " await window.__DESKHOST_INTERNALS__.invoke('plugin:window|title').catch(() => {});"
                 + report_script("loaded", "location.href") + "; })();")
        for path in ("/", "/chats/42"):
            self.server.page(path, "<!doctype html><title>hosted</title><script>" + moves
                             + "</script>")
        shell = self.start_shell()
        self.assertEqual(self.server.report("loaded", timeout=20), ORIGIN + "/chats/42#last")
        for pid in wait_until(lambda: shell.descendants(WEB_PROCESS), what="the web process"):
            os.kill(pid, signal.SIGKILL)
        self.server.report("loaded", count=2, timeout=60)
        self.assertEqual(self.server.reports_named("loaded")[1], ORIGIN + "/chats/42#last",
                         shell.error_output())


if __name__ == "__main__":
    unittest.main(verbosity=2)
