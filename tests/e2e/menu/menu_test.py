"""The standard menu bar in the real shell under a window manager: its titles,
keys that reach the page before the menu, editing and window actions, About,
Quit and Close Window."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import WindowManagerTestCase, geometry, menu_bar, never, wait_until  # noqa: E402

FIELD_TEXT = "hello world"


def page(prevent_once=()):
    """A text field, and reporters of its state, of key presses and of resizes.
    Ctrl+<key> for each key in `prevent_once` is cancelled the first time."""
    prevent = ",".join(f"'{k}'" for k in prevent_once)
    return f"""<!doctype html><meta charset=utf-8><title>menu</title>
<body style="margin:0"><input id=field value="{FIELD_TEXT}" style="width:400px;font-size:16px">
<script>
const field = document.getElementById('field');
// Numbered per name: reports may overtake one another on their way.
const sent = {{}};
const post = (name, value) => fetch('/report/' + name, {{method: 'POST',
  body: JSON.stringify([sent[name] = (sent[name] || 0) + 1, value])}});
const prevent = new Set([{prevent}]);
let last = '';
setInterval(() => {{
  const s = JSON.stringify([field.value, field.selectionStart, field.selectionEnd,
                            document.activeElement === field]);
  if (s !== last) {{ last = s; post('state', JSON.parse(s)); }}
}}, 40);
document.addEventListener('keydown', e => {{
  const cancel = e.ctrlKey && prevent.delete(e.key);
  if (cancel) e.preventDefault();
  post('key', [e.key, e.ctrlKey, e.shiftKey, field.selectionStart, field.selectionEnd, cancel]);
}});
addEventListener('resize', () => post('size', [innerWidth, innerHeight]));
post('ready', innerHeight);
</script></body>"""


def gray_pixels(display, window, width, height):
    """The top-left width x height pixels of a window as 8-bit gray, row by row."""
    data = subprocess.run(
        ["import", "-window", window, "-crop", f"{width}x{height}+0+0", "+repage",
         "-colorspace", "gray", "-depth", "8", "pgm:-"],
        env={**os.environ, "DISPLAY": display}, capture_output=True, check=True, timeout=30).stdout
    magic, size, _maxval, pixels = data.split(b"\n", 3)
    assert magic == b"P5", magic
    w, h = map(int, size.split())
    return w, h, pixels


def text_runs(display, window, width, height, gap=8):
    """Horizontal runs of dark pixels separated by at least `gap` light columns:
    one run per word of the menu bar."""
    w, h, pixels = gray_pixels(display, window, width, height)
    dark = [any(pixels[r * w + c] < 128 for r in range(h)) for c in range(w)]
    runs, start, end, light = [], None, 0, 0
    for column, is_dark in enumerate(dark):
        if is_dark:
            start = column if start is None else start
            end, light = column, 0
        elif start is not None:
            light += 1
            if light >= gap:
                runs.append((start, end))
                start = None
    if start is not None:
        runs.append((start, end))
    return runs


class MenuTest(WindowManagerTestCase):
    def reports(self, name):
        """What the page posted under `name`, in the order it posted them."""
        return [value for _, value in sorted(self.server.reports_named(name))]

    def report(self, name, count=1, timeout=15):
        """The `count`-th value the page posted under `name`."""
        def find():
            return next(([v] for n, v in self.server.reports_named(name) if n == count), None)
        return wait_until(find, timeout, what=f"report '{name}' #{count}")[0]

    def open_shell(self, prevent_once=(), env=None):
        """Starts the shell on the test page; returns it once the page has loaded."""
        self.server.reports.clear()
        self.server.page("/", page(prevent_once))
        self.shell = self.start_shell(env=env)
        self.window = self.shell.window_id(self.display)
        inner_height = self.report("ready")
        self.bar_height = geometry(self.display, self.window)[3] - inner_height
        self.assertGreater(self.bar_height, 10)
        return self.shell

    def click(self, x, y):
        self.x("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1")

    def focus_field(self):
        """Clicks into the field: caret at the end, nothing selected."""
        self.click(200, self.bar_height + 10)
        self.wait_state([FIELD_TEXT, 11, 11, True])

    def wait_state(self, expected, timeout=10):
        wait_until(lambda: self.reports("state")[-1:] == [expected], timeout,
                   what=f"field state {expected}, last {self.reports('state')[-1:]}")

    def titles(self):
        return text_runs(self.display, self.window, 600, self.bar_height)

    def choose(self, title, *keys):
        """Opens the menu with that title by mouse, highlights its first item and
        presses `keys` (mnemonics, arrows, Return)."""
        start, end = self.titles()[title]
        self.click((start + end) // 2, self.bar_height // 2)
        wait_until(self.popups, 5, what=f"menu {title} to open")
        time.sleep(0.1)  # the popup maps before it takes the keyboard grab
        self.x("xdotool", "key", "Down", *keys)

    def popups(self):
        """Visible windows of the shell other than the main window."""
        ids = self.x("xdotool", "search", "--onlyvisible", "--pid", str(self.shell.pid)).split()
        return [i for i in ids if i != self.window]

    def about_dialogs(self):
        # --all: xdotool otherwise matches windows that meet any one condition.
        # It exits 1 when nothing matches, so no check here.
        return subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.shell.pid),
             "--name", "^About velmar$"], env={**os.environ, "DISPLAY": self.display},
            capture_output=True, text=True, timeout=30).stdout.split()

    def wm_state(self):
        return self.x("xprop", "-id", self.window, "_NET_WM_STATE")

    def test_menu_bar_shows_six_menus_in_order(self):
        self.open_shell()
        titles = self.titles()
        self.assertEqual(len(titles), 6, titles)
        # Each title opens its own menu; the popup heights follow the item counts:
        # velmar 5 items, File 1, Edit 6, View 1, Window 3, Help none.
        heights = []
        for index, (start, end) in enumerate(titles):
            self.click((start + end) // 2, self.bar_height // 2)
            if index == 5:  # Help: nothing is expected to appear
                never(self.popups, 0.5, what="a popup for Help")
                heights.append(0)
            else:
                popups = wait_until(self.popups, 5, what=f"menu {index} to open")
                heights.append(geometry(self.display, popups[0])[3])
            self.x("xdotool", "key", "Escape")
            wait_until(lambda: not self.popups(), 5, what=f"menu {index} to close")
        velmar, file, edit, view, window, help_ = heights
        self.assertEqual(help_, 0, heights)
        self.assertEqual(file, view, heights)
        self.assertTrue(0 < file < window < velmar < edit, heights)

    def test_alt_and_a_title_letter_opens_its_menu(self):
        self.open_shell(env=self.accessibility_bus())
        self.focus_field()

        def menus():
            """{title: [(item, showing)]} of the menu bar, read through AT-SPI."""
            return menu_bar(self.accessible_tree(self.shell))

        bar = wait_until(menus, 15, 0.2, "the menu bar in the accessibility tree")
        self.assertEqual(list(bar), ["velmar", "File", "Edit", "View", "Window", "Help"])
        # macOS-only items are not there at all, not even insensitive.
        self.assertEqual([name for name, _ in bar["velmar"]],
                         ["About velmar", "---", "Hide velmar", "---", "Quit velmar"])
        for key, title in [("f", "File"), ("e", "Edit"), ("v", "View"), ("w", "Window"),
                           ("l", "velmar")]:
            with self.subTest(title):
                self.x("xdotool", "key", f"alt+{key}")
                wait_until(lambda: all(shown for _, shown in menus()[title]), 10, 0.2,
                           f"the {title} menu to open")
                others = [t for t, items in menus().items()
                          if t != title and any(shown for _, shown in items)]
                self.assertEqual(others, [])
                self.x("xdotool", "key", "Escape")
                wait_until(lambda: not any(shown for _, shown in menus()[title]), 10, 0.2,
                           f"the {title} menu to close")
        self.assertIsNone(self.shell.process.poll())

    def test_keys_reach_the_page_before_the_menu(self):
        self.open_shell(prevent_once=("a", "q"))
        self.focus_field()
        # The page cancels the first Ctrl+A: nothing gets selected.
        self.x("xdotool", "key", "ctrl+a")
        self.assertEqual(self.report("key", count=2), ["a", True, False, 11, 11, True])
        unchanged = [FIELD_TEXT, 11, 11, True]
        never(lambda: (s := self.reports("state")[-1]) != unchanged and s, 0.5,
              what="the cancelled Ctrl+A changed the field")
        # The second one is seen before anything is selected, then selects all.
        self.x("xdotool", "key", "ctrl+a")
        self.assertEqual(self.report("key", count=4), ["a", True, False, 11, 11, False])
        self.wait_state([FIELD_TEXT, 0, 11, True])
        # A cancelled Ctrl+Q leaves the shell running.
        self.x("xdotool", "key", "ctrl+q")
        self.assertEqual(self.report("key", count=6)[0::5], ["q", True])
        never(lambda: self.shell.process.poll() is not None, what="the cancelled Ctrl+Q ended the shell")

    def test_quit_ends_at_once_with_zero(self):
        for how in ("key", "menu"):
            with self.subTest(how):
                shell = self.open_shell()
                self.focus_field()
                if how == "key":
                    self.x("xdotool", "key", "ctrl+q")
                else:  # velmar > Quit velmar, the last item
                    self.choose(0, "Up", "Return")
                self.assertEqual(shell.wait(10), 0)

    def test_close_window_closes_the_main_window_and_ends_with_zero(self):
        for how in ("key", "file menu", "window menu"):
            with self.subTest(how):
                shell = self.open_shell()
                if how == "key":
                    self.focus_field()
                    self.x("xdotool", "key", "ctrl+w")
                elif how == "file menu":
                    self.choose(1, "l")
                else:
                    self.choose(4, "Up", "Return")
                self.assertEqual(shell.wait(10), 0)

    def test_editing_acts_on_the_focused_field(self):
        # (key, Edit-menu keys after the first item is highlighted, field state after)
        steps = [
            ("ctrl+a", ["a"], [FIELD_TEXT, 0, 11, True]),
            ("ctrl+c", ["c"], [FIELD_TEXT, 0, 11, True]),
            ("ctrl+x", ["t"], ["", 0, 0, True]),
            ("ctrl+v", ["p"], [FIELD_TEXT, 11, 11, True]),
            ("ctrl+v", ["p"], [FIELD_TEXT * 2, 22, 22, True]),
            ("ctrl+z", ["Return"], [FIELD_TEXT, 11, 11, True]),
            ("ctrl+shift+z", ["Down", "Return"], [FIELD_TEXT * 2, 22, 22, True]),
            ("ctrl+z", ["Return"], [FIELD_TEXT, 11, 11, True]),
            ("ctrl+y", ["Down", "Return"], [FIELD_TEXT * 2, 22, 22, True]),
        ]
        for driver in ("keys", "menu"):
            with self.subTest(driver):
                shell = self.open_shell()
                self.focus_field()
                keys_before = len(self.reports("key"))
                for key, menu_keys, state in steps:
                    with self.subTest(key):
                        if driver == "keys":
                            self.x("xdotool", "key", key)
                        else:
                            self.choose(2, *menu_keys)
                        self.wait_state(state)
                if driver == "menu":
                    # Choosing items sends the page no key at all.
                    never(lambda: self.reports("key")[keys_before:], 0.3,
                          what="keys reached the page")
                shell.cleanup()

    def test_full_screen_zoom_and_minimize(self):
        self.open_shell()
        self.focus_field()
        screen = (1600, 1000)  # the menu bar is hidden in full screen
        normal = [1280, 820 - self.bar_height]
        last_size = lambda: self.reports("size")[-1:]  # noqa: E731
        self.x("xdotool", "key", "F11")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.wm_state(), 10, what="full screen")
        wait_until(lambda: last_size() == [list(screen)], 10, what="the page to fill the screen")
        self.x("xdotool", "key", "F11")
        wait_until(lambda: "FULLSCREEN" not in self.wm_state(), 10, what="full screen to end")
        wait_until(lambda: last_size() == [normal], 10, what="the page's size to return")
        wait_until(lambda: len(self.titles()) == 6, 10, what="the menu bar to come back")
        # View > Toggle Full Screen does the same from the menu; the bar is hidden
        # while the window is full screen, so the key ends it.
        self.choose(3, "Return")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.wm_state(), 10, what="full screen")
        self.x("xdotool", "key", "F11")
        wait_until(lambda: "FULLSCREEN" not in self.wm_state(), 10, what="full screen to end")
        wait_until(lambda: len(self.titles()) == 6, 10, what="the menu bar to come back")
        # Window > Zoom maximizes and restores.
        self.choose(4, "Down", "Return")
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in self.wm_state(), 10, what="zoom")
        self.choose(4, "Down", "Return")
        wait_until(lambda: "MAXIMIZED" not in self.wm_state(), 10, what="zoom to end")
        self.x("xdotool", "key", "ctrl+m")
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.wm_state(), 10, what="minimize")
        self.assertIsNone(self.shell.process.poll())

    def test_hide_minimizes_the_application_windows(self):
        self.open_shell()
        self.focus_field()
        self.x("xdotool", "key", "ctrl+h")
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.wm_state(), 10, what="hide")
        self.assertIn("Iconic", self.x("xprop", "-id", self.window, "WM_STATE"))

    def test_about_opens_a_dialog_naming_velmar(self):
        self.open_shell()
        self.focus_field()
        keys_before = len(self.reports("key"))
        self.choose(0, "Return")
        dialog = wait_until(self.about_dialogs, 10, 0.1, "the About dialog")
        self.assertEqual(len(dialog), 1)
        # The 512-pixel window icon shown whole would make the dialog over 700 pixels tall.
        self.assertLess(geometry(self.display, dialog[0])[3], 600)
        # Choosing About again raises the same dialog.
        self.choose(0, "Return")
        never(lambda: (d := self.about_dialogs()) != dialog and d, 0.5,
              what="About again showed other dialogs")
        self.assertEqual(self.about_dialogs(), dialog)
        self.assertEqual(len(self.reports("key")), keys_before)
        self.assertIsNone(self.shell.process.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
