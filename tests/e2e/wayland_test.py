"""The shell as a native Wayland client: its application id is the launcher
entry's name, so docks pair the window with kr.velmar.desktop.desktop."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import ShellProcess, wait_until


class WaylandTest(unittest.TestCase):
    def setUp(self):
        # A headless compositor has no screen and no input, which is enough to map a window.
        self.runtime = tempfile.mkdtemp(prefix="velmar-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = "velmar-test"
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--idle-time=0"],
            env={**os.environ, "XDG_RUNTIME_DIR": self.runtime},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_weston)
        wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket)), 15,
                   what="the Wayland socket")

    def stop_weston(self):
        self.weston.terminate()
        try:
            self.weston.wait(10)
        except subprocess.TimeoutExpired:
            self.weston.kill()
            self.weston.wait()

    def test_application_id_and_title(self):
        shell = ShellProcess("", env={"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket,
                                      "GDK_BACKEND": "wayland", "WAYLAND_DEBUG": "client"})
        self.addCleanup(shell.cleanup)
        # The client's protocol log shows what the compositor was told.
        wait_until(lambda: 'set_app_id("kr.velmar.desktop")' in shell.error_output(), 30,
                   what="the application id")
        self.assertIn('set_title("velmar")', shell.error_output())
        self.assertIsNone(shell.process.poll())


if __name__ == "__main__":
    unittest.main()
