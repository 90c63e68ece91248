"""Web processes paint on the path the machine calls for: without a GPU render
node on the CPU, through the web engine's own switch, which every web process
has from its start; a user's own switch and automation keep the engine's
choice. What is typed shows on screen in a Korean locale with no input
method running."""

import glob
import os
import subprocess
import unittest

from harness import (POINTER_REPORTS, WEB_PROCESS, ShellTestCase, geometry, report_script,
                     wait_until)

SWITCH = "WEBKIT_DISABLE_COMPOSITING_MODE"


def environment(pid):
    with open(f"/proc/{pid}/environ", "rb") as variables:
        pairs = (entry.split(b"=", 1) for entry in variables.read().split(b"\0") if b"=" in entry)
        return {name.decode(): value.decode(errors="replace") for name, value in pairs}


class RenderingTest(ShellTestCase):
    def test_the_switch_reaches_every_web_process_only_when_the_shell_chose_it(self):
        self.server.page("/", "<!doctype html><title>hosted</title><script>"
                         + report_script("loaded", "1") + "</script>")
        cpu = None if glob.glob("/dev/dri/renderD*") else "1"
        own = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
        for name, env, expected in (("this machine", {}, {SWITCH: cpu}),
                                    ("the user's own switch", own, {SWITCH: None, **own}),
                                    ("automation", {"DESKHOST_WEBVIEW_AUTOMATION": "true"},
                                     {SWITCH: None})):
            with self.subTest(name):
                self.server.reports.clear()
                shell = self.start_shell(env=env)
                self.server.report("loaded")
                processes = wait_until(lambda: shell.descendants(WEB_PROCESS),
                                       what="the web process")
                for pid in processes:
                    found = environment(pid)
                    self.assertEqual({k: found.get(k) for k in expected}, expected)
                shell.cleanup()

    def test_typing_shows_in_a_korean_locale_without_an_input_method(self):
        # GTK's locale default there is the X Input Method, and no XIM server
        # runs: a field that took the focus through it froze the painting.
        self.server.page("/", """<!doctype html><meta charset=utf-8><style>body{margin:0}
          textarea{display:block;width:300px;height:100px} #shown{width:300px;height:100px}</style>
          <textarea id=field></textarea><div id=shown></div><script>
          field.addEventListener('input', () => { shown.style.background = 'rgb(0, 200, 0)'; """
                         + report_script("typed", "field.value") + """; });
          addEventListener('load', () => """ + report_script("ready", "innerHeight") + """);
          """ + POINTER_REPORTS + "</script>")
        shell = self.start_shell(env={"LANG": "ko_KR.UTF-8"})
        window = shell.window_id(self.display)
        left, top, _, height = geometry(self.display, window)
        bar = height - self.server.report("ready")
        self.click_on(window, (0, bar), 50, 50, "field", focus=True)
        self.x("xdotool", "type", "abc")
        self.assertEqual(self.server.report("typed", count=3), "abc")

        def shown():
            pixel = subprocess.run(
                ["import", "-window", "root", "-crop", f"1x1+{left + 150}+{top + bar + 150}",
                 "-depth", "8", "rgb:-"], env={**os.environ, "DISPLAY": self.display},
                capture_output=True, check=True, timeout=60).stdout
            return tuple(pixel) == (0, 200, 0)
        wait_until(shown, 10, 0.2, "the page's change on screen")


if __name__ == "__main__":
    unittest.main(verbosity=2)
