"""One instance per desktop session in the real shell: a second launch brings
the running window forward and ends with status 0; without a session bus, or
under automation, every launch runs on its own; any other owner of the bus
name gets neither the launch nor a wait."""

import os
import select
import signal
import subprocess
import unittest

from harness import WindowManagerTestCase, report_script, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
# The stand-in owner needs the GObject bindings of the system's Python.
SYSTEM_PYTHON = "/usr/bin/python3"
BUS_NAME = "kr.velmar.desktop"


class SingleInstanceTest(WindowManagerTestCase):
    def setUp(self):
        super().setUp()
        self.server.page("/", "<!doctype html><title>hosted</title><script>"
                         + report_script("loaded", "1") + "</script>")
        self.bus = self.session_bus()

    def map_state(self, window):
        return "IsViewable" in self.x("xwininfo", "-id", window)

    def own_bus_name(self, bus):
        """Another program that owns the bus name and answers the generic Activate."""
        owner = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(HERE, "tools", "bus_name_owner.py"), BUS_NAME],
            env={**os.environ, **bus}, stdout=subprocess.PIPE, text=True)
        self.addCleanup(owner.stdout.close)
        self.addCleanup(owner.wait, 10)
        self.addCleanup(owner.kill)
        ready, _, _ = select.select([owner.stdout], [], [], 15)
        self.assertTrue(ready and owner.stdout.readline().strip() == "ready",
                        "the stand-in owner did not take the name")
        return owner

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

    def test_a_launch_that_cannot_open_its_display_brings_nothing_forward(self):
        first = self.start_shell(env=self.bus)
        first.window_id(self.display)
        self.server.report("loaded")
        # Every Present call on the bus, and markers: the bus hands them to the
        # monitor in order, so every call before a marker is seen before it
        # (written line by line: to a pipe, the monitor would otherwise buffer).
        address = self.bus["DBUS_SESSION_BUS_ADDRESS"]
        monitor = subprocess.Popen(
            ["stdbuf", "-oL", "dbus-monitor", "--address", address,
             "type='method_call',member='Present'", "type='method_call',member='TestMarker'"],
            stdout=subprocess.PIPE, bufsize=0)
        self.addCleanup(monitor.stdout.close)
        self.addCleanup(monitor.wait, 10)
        self.addCleanup(monitor.kill)

        def send_marker(tag):
            subprocess.run(["dbus-send", f"--bus={address}", "--type=method_call",
                            "--dest=org.freedesktop.DBus", f"/{tag}",
                            "org.freedesktop.DBus.TestMarker"], check=False, capture_output=True)

        def presents_until_marker(tag, resend):
            """Present calls the monitor shows before the marker `tag`."""
            presents = 0
            while True:
                ready, _, _ = select.select([monitor.stdout], [], [], 0.5 if resend else 15)
                if not ready:
                    self.assertTrue(resend, "the monitor did not see the marker")
                    send_marker(tag)  # the monitor may not have been watching yet
                    continue
                # Unbuffered: select() sees every line not yet read.
                line = monitor.stdout.readline().decode(errors="replace")
                self.assertTrue(line, "the monitor ended")
                if "member=TestMarker" in line and f"path=/{tag};" in line:
                    return presents
                presents += "member=Present" in line

        send_marker("watching")
        self.assertEqual(presents_until_marker("watching", resend=True), 0)
        failed = self.start_shell(display_override=":97", home=first.home, env=self.bus)
        self.assertEqual(failed.wait(), 101)
        self.assertIn("cannot open a display", failed.error_output())
        second = self.start_shell(home=first.home, env=self.bus)
        self.assertEqual(second.wait(), 0)
        send_marker("done")
        presents = presents_until_marker("done", resend=False)
        # Only the launch that could start asked the first to present.
        self.assertEqual(presents, 1)
        self.assertIsNone(first.process.poll())

    def test_another_owner_of_the_name_gets_no_hand_over(self):
        for name in ("answers the generic activate", "never answers"):
            with self.subTest(name):
                self.server.reports.clear()
                bus = self.session_bus()
                owner = self.own_bus_name(bus)
                if name == "never answers":
                    # A hung process (SIGKILL still ends it): the bus queues every call to it.
                    os.kill(owner.pid, signal.SIGSTOP)
                launch = self.start_shell(env=bus)
                # The shell's wait for an answer (5 s), far below the bus's
                # own 25 s timeout, with room for a slow machine.
                launch.window_id(self.display, timeout=15)
                self.server.report("loaded")
                warning = f"{BUS_NAME} is owned by another process on the session bus"
                wait_until(lambda: warning in launch.error_output(), 10,
                           what=f"the warning in {launch.error_output()!r}")
                self.assertIsNone(launch.process.poll())
                launch.cleanup()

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
