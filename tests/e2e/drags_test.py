"""Drags the shell leaves to the page: the page's own link drags and links
dragged in from another program. (Files from other programs are the shell's:
see the file drop test of the window tests.)"""

import time
import unittest

from harness import ShellTestCase, geometry, painted_script, report_script

LISTEN = ("document.addEventListener('dragover', e => e.preventDefault());"
          "document.addEventListener('dragenter', () => " + report_script("dragenter", "1") + ");"
          "document.addEventListener('drop', e => { e.preventDefault();"
          + report_script("drop", "e.dataTransfer.getData('text/uri-list')") + "});")


class DragsTest(ShellTestCase):
    def page(self, body):
        self.server.page("/", "<!doctype html><title>page</title><body style='margin:0'>" + body
                         + "<script>" + LISTEN + painted_script("ready") + "</script>")

    def drag(self, start, end, before_release):
        """Drags with the first button from `start` to `end` (screen points);
        `before_release()` waits for the drag to be seen before the button goes up."""
        self.x("xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1")
        for step in range(1, 13):
            self.x("xdotool", "mousemove", str(start[0] + step * (end[0] - start[0]) // 12),
                   str(start[1] + step * (end[1] - start[1]) // 12))
            time.sleep(0.05)
        before_release()
        self.x("xdotool", "mouseup", "1")

    def test_the_pages_own_link_drag_reaches_the_page(self):
        self.page("<a href='/target' style='display:block;width:200px;height:60px;font-size:40px'>link</a>")
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.server.report("ready")
        x, y, _, _ = geometry(self.display, window)
        self.drag((x + 60, y + 60), (x + 600, y + 500),
                  before_release=lambda: self.assertEqual(self.server.report("dragenter"), 1))
        self.assertTrue(self.server.report("drop").endswith("/target"))
        self.assertEqual(self.server.requests_to("/target"), [])

    def test_a_link_dragged_in_from_another_program_reaches_the_page(self):
        self.page("drop a link here")
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.server.report("ready")
        self.drag_in(window, "https://example.com/dragged")
        self.assertEqual(self.server.report("dragenter"), 1)
        self.assertEqual(self.server.report("drop").strip(), "https://example.com/dragged")
        self.assertIsNone(shell.process.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
