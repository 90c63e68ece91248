"""Full screen in the real shell under a window manager: the menu bar is
hidden while the window is full screen, by F11 or by the page, and its keys
keep working."""

import unittest

from harness import WindowManagerTestCase, report_script, wait_until

SCREEN_HEIGHT = 1000


class FullScreenTest(WindowManagerTestCase):
    def last_size(self):
        # Reports may overtake one another on their way: the page numbers them.
        sizes = self.server.reports_named("size")
        return max(sizes)[1:] if sizes else None

    def wait_size(self, expected, what):
        wait_until(lambda: self.last_size() == expected, 10, 0.1, f"{what} (last {self.last_size()})")

    def test_menu_bar_hidden_in_full_screen_by_key_and_by_page(self):
        state = "[++seq, innerHeight, !!document.fullscreenElement]"
        # The resize and the page's fullscreenchange come in either order: the
        # state is reported on both, so the last report is the settled one.
        report = f"() => {report_script('size', state)}"
        script = (f"let seq = 0; addEventListener('resize', {report});"
                  f"document.addEventListener('fullscreenchange', {report});"
                  "document.addEventListener('click', () => document.fullscreenElement"
                  " ? document.exitFullscreen() : document.documentElement.requestFullscreen());"
                  + report_script("size", state))
        self.server.page("/", f"<!doctype html><title>page</title><body style='height:100%'><script>{script}</script>")
        shell = self.start_shell()
        window = shell.window_id(self.display)
        _, windowed, _ = self.server.report("size")
        self.assertLess(windowed, 820)  # the menu bar sits above the page

        self.x("xdotool", "key", "F11")
        self.wait_size([SCREEN_HEIGHT, False], "full screen without the menu bar")
        self.x("xdotool", "key", "F11")  # the hidden menu's key still works
        self.wait_size([windowed, False], "the window and its menu bar back")

        self.x("xdotool", "mousemove", "--window", window, "300", "300", "click", "1")
        self.wait_size([SCREEN_HEIGHT, True], "the page's full screen without the menu bar")
        self.x("xdotool", "click", "1")
        self.wait_size([windowed, False], "the page's full screen to end")


if __name__ == "__main__":
    unittest.main(verbosity=2)
