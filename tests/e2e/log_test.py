"""The shell's diagnostics: GLib's log under the velmar domain, debug lines
only when G_MESSAGES_DEBUG asks for them, errors always."""

import unittest

from harness import ORIGIN, ShellTestCase, report_script, wait_until

# The asset table is empty, so every local-content lookup falls back three times.
PAGE = ("<!doctype html><meta charset=utf-8><title>log</title><script>"
        "fetch('deskhost://localhost/app').then(r => r.status, e => String(e))"
        ".then(status => " + report_script("fetched", "status") + ");</script>")

FALLBACKS = ["Asset `app` not found; fallback to app.html",
             "Asset `app` not found; fallback to app/index.html",
             "Asset `app` not found; fallback to index.html"]


class LogTest(ShellTestCase):
    def fetch_local_content(self, env):
        self.server.reports.clear()
        self.server.page("/", PAGE)
        shell = self.start_shell(env=env)
        self.assertEqual(self.server.report("fetched"), 500)
        return shell

    def test_local_content_fallbacks_are_debug_lines_and_the_miss_an_error(self):
        for env, shown in [({"G_MESSAGES_DEBUG": None}, False), ({"G_MESSAGES_DEBUG": "velmar"}, True),
                           ({"G_MESSAGES_DEBUG": "all"}, True),
                           ({"G_MESSAGES_DEBUG": "other"}, False)]:
            with self.subTest(env=env):
                shell = self.fetch_local_content(env)
                output = shell.error_output()
                for line in FALLBACKS:
                    self.assertEqual(line in output, shown, output)
                # The miss itself is recorded at error level whatever is asked for.
                miss = [line for line in output.splitlines() if "asset not found: app" in line]
                self.assertEqual(len(miss), 1, output)
                self.assertIn("velmar-CRITICAL", miss[0])
                if shown:
                    self.assertIn("velmar-DEBUG", output)
                    # In the order they are tried.
                    self.assertLess(output.index(FALLBACKS[0]), output.index(FALLBACKS[2]))
                shell.cleanup()

    def test_each_declined_new_window_is_one_debug_line(self):
        link = f"{ORIGIN}/popup-link?" + "l" * 300
        script = f"{ORIGIN}/popup-script?" + "s" * 300
        # One real click: the link opens a new window, and so does the script
        # (window.open needs the user's gesture to be asked at all).
        self.server.page("/", (
            "<!doctype html><meta charset=utf-8><title>log</title><body style=margin:0>"
            f"<a href='{link}' target=_blank style='display:block;height:100vh'>open</a>"
            "<script>document.addEventListener('mouseup', () => "
            + report_script("opened", f"window.open('{script}') === null") + ");"
            + report_script("ready", "1") + "</script></body>"))
        shell = self.start_shell(env={"G_MESSAGES_DEBUG": "velmar"})
        window = shell.window_id(self.display)
        self.server.report("ready")
        self.x("xdotool", "mousemove", "--window", window, "200", "200", "click", "1")
        self.assertTrue(self.server.report("opened"))
        declined = lambda: [line for line in shell.error_output().splitlines()  # noqa: E731
                            if "New window declined: " in line]
        lines = wait_until(lambda: len(declined()) >= 2 and declined(), 10,
                           what="two declined windows in the log")
        self.assertEqual(len(lines), 2, lines)
        for line in lines:
            self.assertIn("velmar-DEBUG", line)
        # Each address cut to its first 200 characters.
        addresses = sorted(line.split("New window declined: ", 1)[1] for line in lines)
        self.assertEqual(addresses, sorted([link[:200] + "...", script[:200] + "..."]))
        self.assertEqual(self.server.requests_to("/popup-link"), [])
        self.assertEqual(len(declined()), 2)  # still: no request is logged twice
        shell.cleanup()
        # Without G_MESSAGES_DEBUG nothing is written.
        shell = self.start_shell(env={"G_MESSAGES_DEBUG": None})
        window = shell.window_id(self.display)
        self.server.report("ready", count=2)
        self.x("xdotool", "mousemove", "--window", window, "200", "200", "click", "1")
        self.server.report("opened", count=2)
        self.assertNotIn("New window declined", shell.error_output())


if __name__ == "__main__":
    unittest.main()
