"""Start-up and shut-down of the real shell: exit statuses and failure reports."""

import os
import signal
import subprocess
import unittest

from harness import ShellTestCase, ORIGIN, wait_until

MAIN_PAGE = "<!doctype html><title>start</title><p>velmar e2e</p>"


class StartupTest(ShellTestCase):
    def test_closing_the_main_window_exits_zero(self):
        self.server.page("/", MAIN_PAGE)
        shell = self.start_shell()
        window = shell.window_id(self.display)
        wait_until(lambda: self.server.requests_to("/"), what="the hosted page to load")
        # A real close request, as a window manager's close button sends it.
        subprocess.run([os.environ["VELMAR_E2E_XTOOL"], "close", window],
                       env={**os.environ, "DISPLAY": self.display}, check=True, timeout=10)
        self.assertEqual(shell.wait(), 0)

    def test_terminate_request_exits_zero(self):
        self.server.page("/", MAIN_PAGE)
        shell = self.start_shell()
        shell.window_id(self.display)
        os.kill(shell.pid, signal.SIGTERM)
        self.assertEqual(shell.wait(), 0)

    def test_arguments_are_ignored(self):
        self.server.page("/", MAIN_PAGE)
        shell = self.start_shell(args=["--unknown", "x"])
        shell.window_id(self.display)
        self.assertIsNone(shell.process.poll())

    def test_start_up_failures_exit_101_with_their_report(self):
        cases = [
            ("no display", {"display": None},
             ["velmar 창을 띄우지 못했습니다: ", "'main'", "an X display (DISPLAY is not set)"]),
            ("no Wayland compositor", {"env": {"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": "velmar-none"}},
             ["velmar 창을 띄우지 못했습니다: cannot open a display: tried the Wayland display velmar-none"]),
            ("window cannot open", {"binary": os.environ["VELMAR_E2E_BAD_WINDOW_BIN"]},
             ["Failed to setup app: data URLs are not supported"]),
            ("context construction aborts", {"binary": os.environ["VELMAR_E2E_BAD_VERSION_BIN"]},
             ["'generated deskhost context creation'",
              "generated application context failed during creation"]),
            ("random source fails", {"env": {"LD_PRELOAD": os.environ["VELMAR_E2E_FAIL_GETENTROPY"]}},
             ["fatal error in thread 'main'", "failed to draw the invoke key: Input/output error"]),
            ("construction thread cannot start",
             {"env": {"LD_PRELOAD": os.environ["VELMAR_E2E_FAIL_THREAD"]}},
             ["unable to create thread with 8MiB stack: Resource temporarily unavailable"]),
        ]
        self.server.page("/", MAIN_PAGE)
        for name, options, expected in cases:
            with self.subTest(name):
                display = options.pop("display", self.display)
                shell = self.start_shell(display_override=display, **options)
                self.assertEqual(shell.wait(), 101)
                report = shell.error_output()
                for text in expected:
                    self.assertIn(text, report)
                # No window was left behind on the display.
                result = subprocess.run(["xdotool", "search", "--pid", str(shell.pid)],
                                        env={**os.environ, "DISPLAY": self.display},
                                        capture_output=True, text=True)
                self.assertEqual(result.stdout.strip(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
