"""The window, webview, app and path commands in the real shell, through a
test build whose grant allows them (the product's empty grant refuses them
all, which the bridge and window-script tests show)."""

import json
import os
import queue
import subprocess
import time
import unittest

from common import EVENTS_HOST, page
from harness import ShellTestCase, WindowManagerTestCase, geometry, wait_until

FAMILIES = ("window", "webview", "app", "path", "resources")

# The page runs the expressions the test hands it through /step, one at a
# time, and reports each result as {ok} or {err}.
DRIVER = """
  for (;;) {
    const code = await (await fetch('/step')).text();
    if (!code) { await sleep(50); continue; }
    report('step', await settle((async () => eval(code))()));
  }
"""

DRAG_BAR = ("<div data-deskhost-drag-region=deep "
            "style='position:fixed;left:0;top:0;right:0;height:200px;background:#8ac'></div>")


class PageDriver:
    """A test case mixin: the events host granted the families, and a page that
    runs what the test hands it."""

    def setUp(self):
        super().setUp()
        self.steps = queue.Queue()
        self.step_count = 0

        def next_step(request):
            try:
                code = self.steps.get_nowait()
            except queue.Empty:
                code = ""
            request._send(200, {"Content-Type": "text/plain; charset=utf-8"}, code.encode())
        self.server.handler("/step", next_step)

    def start(self, body=""):
        self.server.page("/", page(body, DRIVER))
        self.shell = self.start_shell(binary=EVENTS_HOST,
                                      args=[arg for f in FAMILIES for arg in ("--grant-family", f)])
        self.window = self.shell.window_id(self.display)
        # The driver answers once the page runs; two animation frames later it is drawn.
        self.run_js("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        return self.window

    def run_js(self, code):
        """The page's {ok}/{err} result of one JavaScript expression."""
        self.step_count += 1
        self.steps.put(code)
        return self.server.report("step", count=self.step_count)

    def invoke(self, command, args=None):
        result = self.run_js(f"I.invoke('plugin:{command}', {json.dumps(args or {})})")
        self.assertIn("ok", result, f"{command}: {result}")
        return result["ok"]

    def drag_bar(self, left, top):
        """Presses on DRAG_BAR and nudges the pointer until the window follows
        it (the drag command reaches the shell while the button is down), then
        moves it by (150, 80) and releases: the window moves as far."""
        pointer = [left + 300, top + 100]
        self.x("xdotool", "mousemove", *map(str, pointer), "mousedown", "1")

        def following():
            pointer[0] += 1
            self.x("xdotool", "mousemove", *map(str, pointer))
            return geometry(self.display, self.window)[:2] != (left, top)
        wait_until(following, 15, 0.05, "the window to start following the pointer")
        start_x, start_y, _, _ = geometry(self.display, self.window)
        for step in range(1, 11):
            self.x("xdotool", "mousemove", str(pointer[0] + step * 15), str(pointer[1] + step * 8))
            time.sleep(0.05)
        self.x("xdotool", "mouseup", "1")

        def followed():
            x, y, _, _ = geometry(self.display, self.window)
            # A window manager may hold the window a little at an edge.
            return abs(x - start_x - 150) <= 20 and abs(y - start_y - 80) <= 20
        wait_until(followed, 5, 0.1, "the window to follow the pointer")

    def framed(self):
        """Waits until the window manager has placed and framed the window."""
        wait_until(lambda: "_NET_FRAME_EXTENTS(CARDINAL)" in
                   self.x("xprop", "-id", self.window, "_NET_FRAME_EXTENTS"), what="the frame")


class CommandsTest(PageDriver, WindowManagerTestCase):
    def wm_state(self):
        return self.x("xprop", "-id", self.window, "_NET_WM_STATE")

    def test_queries_and_setters_agree_with_the_x_server(self):
        self.start()
        self.framed()
        left, top, width, height = geometry(self.display, self.window)
        self.assertEqual(self.invoke("window|inner_size"), {"width": width, "height": height})
        self.assertEqual(self.invoke("window|inner_position"), {"x": left, "y": top})
        outer = self.invoke("window|outer_size")
        self.assertGreaterEqual(outer["height"], height)  # openbox adds a title bar
        self.assertEqual(self.invoke("window|scale_factor"), 1)
        self.assertEqual(self.invoke("window|title"), "velmar")

        self.invoke("window|set_title", {"title": "velmar — 제목"})
        wait_until(lambda: "velmar — 제목" in self.x("xprop", "-id", self.window, "_NET_WM_NAME"),
                   5, 0.1, "the new title")
        self.invoke("window|set_size", {"size": {"width": 1000, "height": 700}})
        wait_until(lambda: geometry(self.display, self.window)[2:] == (1000, 700), 5, 0.1,
                   "the new size")
        # Below the window's minimum (900 x 600) the size stops at it.
        self.invoke("window|set_size", {"size": {"width": 500, "height": 300}})
        wait_until(lambda: geometry(self.display, self.window)[2:] == (900, 600), 5, 0.1,
                   "the minimum size")
        self.invoke("window|set_position", {"position": {"x": 40, "y": 50}})
        wait_until(lambda: self.invoke("window|outer_position") == {"x": 40, "y": 50}, 5, 0.2,
                   "the new position")
        self.assertEqual(self.invoke("window|get_all_windows"), ["main"])
        self.assertEqual(self.invoke("window|is_visible"), True)
        self.assertEqual(self.invoke("window|is_decorated"), True)

        self.assertEqual([self.invoke("app|" + name) for name in ("version", "name", "identifier")],
                         ["0.1.0", "velmar", "kr.velmar.desktop"])
        icon = self.invoke("app|default_window_icon")
        self.assertIsInstance(icon, int)
        self.assertIsNone(self.invoke("resources|close", {"rid": icon}))
        self.assertEqual(self.run_js("I.invoke('plugin:window|set_icon', {})"),
                         {"err": "Command set_icon is not supported on this platform"})
        self.assertEqual(self.run_js("I.invoke('plugin:window|set_size', {size: {width: 1}})"),
                         {"err": "invalid args `size` for command `set_size`: missing field "
                                 "`height`"})

    def test_path_commands(self):
        self.start()
        home = self.shell.home
        cases = [
            ("resolve_directory", {"directory": "appData"},
             f"{home}/.local/share/kr.velmar.desktop"),
            ("resolve_directory", {"directory": "appConfig", "path": "a/../settings.json"},
             f"{home}/.config/kr.velmar.desktop/settings.json"),
            ("resolve_directory", {"directory": "appCache"}, f"{home}/.cache/kr.velmar.desktop"),
            ("resolve_directory", {"directory": "download"}, f"{home}/Downloads"),
            ("resolve_directory", {"directory": "home"}, home),
            ("resolve", {"paths": ["a", "../b"]}, f"{self.shell.workdir}/b"),
            ("join", {"paths": ["/x", "y", "../z.txt"]}, "/x/z.txt"),
            ("basename", {"path": "/x/z.txt", "ext": ".txt"}, "z"),
            ("extname", {"path": "/x/z.tar.gz"}, ".gz"),
            ("is_absolute", {"path": "x"}, False),
        ]
        for command, args, expected in cases:
            with self.subTest(command=command, args=args):
                self.assertEqual(self.invoke("path|" + command, args), expected)
        self.assertEqual(self.run_js("I.plugins.path.sep + I.plugins.path.delimiter"), {"ok": "/:"})

    def test_drag_region_press_moves_the_window_and_double_click_toggles_maximize(self):
        self.start(DRAG_BAR)
        self.framed()
        self.drag_bar(*geometry(self.display, self.window)[:2])

        self.assertNotIn("MAXIMIZED", self.wm_state())
        self.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in self.wm_state(), 5, 0.1,
                   "the window to maximize")
        self.assertEqual(self.invoke("window|is_maximized"), True)
        # Clicks farther than the double-click distance from the last ones start
        # a new count however soon they follow.
        bar_left, bar_top, _, _ = geometry(self.display, self.window)
        target = (bar_left + 300, bar_top + 150)
        location = dict(item.split(":") for item in self.x("xdotool", "getmouselocation").split())
        self.assertGreater(max(abs(target[0] - int(location["x"])),
                               abs(target[1] - int(location["y"]))), 20)
        self.x("xdotool", "mousemove", *map(str, target))
        self.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        wait_until(lambda: "MAXIMIZED" not in self.wm_state(), 5, 0.1, "the window to restore")

    def test_print_opens_the_print_dialog(self):
        self.start()
        self.assertEqual(self.run_js("window.print()"), {"ok": None})

        def dialog():
            found = subprocess.run(
                ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.shell.pid),
                 "--name", "^Print$"], env={**os.environ, "DISPLAY": self.display},
                capture_output=True, text=True).stdout.split()
            return found[0] if found else None
        printing = wait_until(dialog, 15, 0.2, "the print dialog")
        # The dialog leaves the event loop free: commands still get answers.
        self.assertEqual(self.invoke("window|title"), "velmar")
        # Closed as its close button would (a key may find the focus elsewhere).
        self.x(os.environ["VELMAR_E2E_XTOOL"], "close", printing)
        wait_until(lambda: dialog() is None, 10, 0.2, "the print dialog to close")
        self.assertEqual(self.invoke("app|name"), "velmar")
        # An open dialog does not keep the program from ending.
        self.assertEqual(self.run_js("window.print()"), {"ok": None})
        wait_until(dialog, 15, 0.2, "the print dialog again")
        self.shell.process.terminate()
        self.assertEqual(self.shell.wait(10), 0)

    def test_zoom_changes_the_page_zoom(self):
        self.start()
        before = self.run_js("innerWidth")["ok"]
        self.assertIsNone(self.invoke("webview|set_webview_zoom", {"value": 2}))
        wait_until(lambda: abs(self.run_js("innerWidth")["ok"] * 2 - before) <= 2, 5, 0.1,
                   "the page to be zoomed")
        self.invoke("webview|set_webview_zoom", {"value": 1})
        wait_until(lambda: self.run_js("innerWidth")["ok"] == before, 5, 0.1, "zoom 1 again")


class DragWithoutWindowManagerTest(PageDriver, ShellTestCase):
    def test_drag_region_press_moves_the_window(self):
        # Without a window manager GTK moves the window itself.
        self.start(DRAG_BAR)
        self.drag_bar(*geometry(self.display, self.window)[:2])


if __name__ == "__main__":
    unittest.main()
