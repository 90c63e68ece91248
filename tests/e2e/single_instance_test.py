"""One instance per desktop session in the real shell: a second launch brings
the running window forward and ends with status 0; without a session bus, or
under automation, every launch runs on its own."""

import unittest

from harness import WindowManagerTestCase, report_script, wait_until


class SingleInstanceTest(WindowManagerTestCase):
    def setUp(self):
        super().setUp()
        self.server.page("/", "<!doctype html><title>hosted</title><script>"
                         + report_script("loaded", "1") + "</script>")
        self.bus = self.session_bus()

    def map_state(self, window):
        return "IsViewable" in self.x("xwininfo", "-id", window)

    def test_a_second_launch_presents_the_first_and_exits_zero(self):
        first = self.start_shell(env=self.bus)
        window = first.window_id(self.display)
        self.server.report("loaded")
        self.x("xdotool", "windowminimize", window)
        wait_until(lambda: not self.map_state(window), 10, 0.1, "the window to be minimized")

        second = self.start_shell(home=first.home, env=self.bus)
        self.assertEqual(second.wait(), 0)
        wait_until(lambda: self.map_state(window), 10, 0.1, "the first window to come back")
        wait_until(lambda: self.x("xdotool", "getactivewindow").strip() == window, 10, 0.1,
                   "the first window to be focused")
        # The second launch opened nothing and loaded nothing.
        self.assertEqual(len(self.server.requests_to("/")), 1)
        self.assertIsNone(first.process.poll())

    def test_each_launch_runs_alone_without_a_bus_or_under_automation(self):
        for name, env in (("no bus", {}),
                          ("automation", {**self.bus, "DESKHOST_WEBVIEW_AUTOMATION": "true"})):
            with self.subTest(name):
                self.server.reports.clear()
                first = self.start_shell(env=env)
                first.window_id(self.display)
                self.server.report("loaded")
                second = self.start_shell(env=env)
                second.window_id(self.display)
                self.server.report("loaded", count=2)
                self.assertIsNone(first.process.poll())
                self.assertIsNone(second.process.poll())
                first.cleanup()
                second.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
