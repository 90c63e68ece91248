"""Web processes paint on the path the machine calls for: without a GPU render
node on the CPU, through the web engine's own switch, which every web process
has from its start; a user's own switch and automation keep the engine's
choice."""

import glob
import unittest

from harness import WEB_PROCESS, ShellTestCase, report_script, wait_until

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
