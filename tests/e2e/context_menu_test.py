"""The web view's context menu, read through the accessibility tree: entries
that would open a new window (declined by the shell) or developer tools are
left out; the working ones stay."""

import base64
import unittest

from harness import ShellTestCase, geometry, report_script, wait_until

# A 1x1 red PNG, drawn large.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==")

PAGE = """<!doctype html><meta charset=utf-8><title>menu</title>
<body style="margin:0">
<a href="/other" style="display:block;height:150px;background:#ddd">a link</a>
<img src="/red.png" style="display:block;width:300px;height:150px">
<iframe src="/frame" style="display:block;width:300px;height:150px;border:0"></iframe>
<script>addEventListener('load', () => """ + report_script("ready", "innerHeight") + """);</script>
</body>"""

FRAME = "<!doctype html><meta charset=utf-8><body style='margin:0;background:#eee'>a frame</body>"

NEW_WINDOW = {"Open Link in New Window", "Open Image in New Window", "Open Frame in New Window",
              "Open Video in New Window", "Open Audio in New Window"}


class ContextMenuTest(ShellTestCase):
    def test_new_window_and_inspector_entries_are_left_out(self):
        env = self.accessibility_bus()
        self.server.page("/", PAGE)
        self.server.page("/frame", FRAME)
        self.server.file("/red.png", PNG, {"Content-Type": "image/png"})
        shell = self.start_shell(env=env)
        window = shell.window_id(self.display)
        # The menu bar sits above the page.
        bar_height = geometry(self.display, window)[3] - self.server.report("ready")
        tree = wait_until(lambda: self.accessible_tree(shell), 15, 0.2, "the shell's accessible tree")
        self.assertIn("menu bar", [role for _, role, _, _ in tree])
        self.assertEqual(self.context_menu_items(shell), [])
        # (target, y of its middle in the page, an entry that must stay)
        targets = [("link", 75, "Copy Link Location"), ("image", 225, "Copy Image"),
                   ("frame", 375, "Reload")]
        for target, y, kept in targets:
            with self.subTest(target):
                self.x("xdotool", "mousemove", "--window", window, "150", str(bar_height + y),
                       "click", "3")
                items = wait_until(lambda: self.context_menu_items(shell), 10, 0.2,
                                   f"the context menu of the {target}")
                self.x("xdotool", "key", "Escape")
                wait_until(lambda: not self.context_menu_items(shell), 10, 0.2, "the menu to close")
                self.assertIn(kept, items)
                self.assertFalse(NEW_WINDOW & set(items), items)
                self.assertNotIn("Inspect Element", items)
        self.assertIsNone(shell.process.poll())


if __name__ == "__main__":
    unittest.main()
