"""The shell's diagnostics: GLib's log under the velmar domain, debug lines
only when G_MESSAGES_DEBUG asks for them."""

import unittest

from harness import ShellTestCase, report_script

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

    def test_local_content_fallbacks_are_debug_lines(self):
        for env, shown in [({}, False), ({"G_MESSAGES_DEBUG": "velmar"}, True),
                           ({"G_MESSAGES_DEBUG": "all"}, True),
                           ({"G_MESSAGES_DEBUG": "other"}, False)]:
            with self.subTest(env=env):
                shell = self.fetch_local_content(env)
                output = shell.error_output()
                for line in FALLBACKS:
                    self.assertEqual(line in output, shown, output)
                if shown:
                    self.assertIn("velmar-DEBUG", output)
                    # In the order they are tried.
                    self.assertLess(output.index(FALLBACKS[0]), output.index(FALLBACKS[2]))
                shell.cleanup()


if __name__ == "__main__":
    unittest.main()
