"""Desktop notifications: the hosted origin may notify, others may not; what a
page shows reaches the desktop's notification service on a private session
bus, and a click there reaches the page and brings the window forward."""

import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import PORT, STEP_DRIVER, WindowManagerTestCase, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# The service needs the GObject bindings of the system's Python.
SYSTEM_PYTHON = "/usr/bin/python3"
OTHER_ORIGIN = f"http://localhost:{PORT}"

HOSTED_PAGE = """<!doctype html><title>notify</title><body><script>
""" + STEP_DRIVER + """report('permission', Notification.permission);
Notification.requestPermission().then((answer) => report('request', answer));
window.show = (title, options) => {
  const shown = new Notification(title, options);
  shown.onshow = () => report('shown', title);
  shown.onclick = () => report('clicked', title);
  return shown;
};
window.addFrame = () => {
  const frame = document.createElement('iframe');
  frame.src = '""" + OTHER_ORIGIN + """/frame';
  document.body.appendChild(frame);
};
__DESKHOST_INTERNALS__.invoke('plugin:app|version').catch((text) => report('invoke', text));
</script>"""

FRAME_PAGE = """<!doctype html><script>
const report = (name, value) => fetch('/report/' + name, {method: 'POST', body: JSON.stringify(value)});
report('frame-permission', Notification.permission);
Notification.requestPermission().then((answer) => {
  report('frame-request', answer);
  const shown = new Notification('from a frame');
  shown.onshow = () => report('frame-shown', true);
  shown.onerror = () => report('frame-error', true);
});
</script>"""


class StandIn:
    """A stand-in service on the test's bus, run by SYSTEM_PYTHON from this
    folder: it prints {"ready": true} once it owns its names, then one JSON
    line per thing it received, kept in `received`; `send` writes a command."""

    def __init__(self, script, args, bus_env, what):
        self.received = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(HERE, script), *args],
            env={**os.environ, **bus_env},
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.ready.wait(15):
            raise AssertionError(f"{what} did not start")

    def _read(self):
        for line in self.process.stdout:
            value = json.loads(line)
            if value.get("ready"):
                self.ready.set()
                continue
            with self.lock:
                self.received.append(value)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.stdin.close()
        self.process.wait(10)
        self.process.stdout.close()


class NotificationService(StandIn):
    """The fake notification service; `calls` holds what it received, in order."""

    def __init__(self, bus_env, markup=False):
        super().__init__("fake_notification_service.py", ["--markup"] if markup else [],
                         bus_env, "the fake notification service")
        self.calls = self.received

    def notified(self, summary, timeout=15):
        def find():
            with self.lock:
                return next((c for c in self.calls
                             if c["call"] == "Notify" and c["summary"] == summary), None)
        return wait_until(find, timeout, what=f"a notification '{summary}' among {self.calls}")

    def summaries(self):
        with self.lock:
            return [c["summary"] for c in self.calls if c["call"] == "Notify"]


class NotificationTest(WindowManagerTestCase):
    def setUp(self):
        super().setUp()
        self.server.page("/", HOSTED_PAGE)
        self.server.page("/frame", FRAME_PAGE)

    def start_with_bus(self, markup=False):
        bus = self.session_bus()
        service = NotificationService(bus, markup)
        self.addCleanup(service.stop)
        shell = self.start_shell(env=bus)
        return shell, service

    def test_only_the_hosted_origin_may_notify(self):
        self.start_with_bus()
        self.assertEqual(self.server.report("permission"), "granted")
        self.assertEqual(self.server.report("request"), "granted")
        self.run_in_page("addFrame()")
        self.assertNotEqual(self.server.report("frame-permission"), "granted")
        self.assertEqual(self.server.report("frame-request"), "denied")
        self.assertTrue(self.server.report("frame-error"))
        self.assertEqual(self.server.reports_named("frame-shown"), [])

    def test_notifications_reach_the_desktop_and_a_click_brings_the_window_forward(self):
        shell, service = self.start_with_bus()
        window = shell.window_id(self.display)
        self.assertEqual(self.server.report("request"), "granted")

        # A service that shows plain text gets the text as it is.
        self.run_in_page("show('First', {body: 'one & <two>', tag: 'chat'})")
        first = service.notified("First")
        self.assertEqual((first["app"], first["body"]), ("velmar", "one & <two>"))
        # Desktops list it under the launcher entry.
        self.assertEqual(first["desktop-entry"], "kr.velmar.desktop")
        self.assertIn("default", first["actions"])

        # The same tag replaces the earlier notification.
        self.run_in_page("window.second = show('Second', {body: 'two', tag: 'chat'})")
        second = service.notified("Second")
        closed = [c["id"] for c in service.calls if c["call"] == "CloseNotification"]
        self.assertTrue(second["replaces"] == first["id"] or first["id"] in closed,
                        f"the first notification stays: {service.calls}")

        # A click on the desktop's notification reaches the page and raises the window.
        self.x("xdotool", "windowminimize", window)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.x("xprop", "-id", window, "_NET_WM_STATE"),
                   10, what="the window to be minimized")
        service.send(f"click {second['id']}")
        self.assertEqual(self.server.report("clicked"), "Second")
        wait_until(lambda: "HIDDEN" not in self.x("xprop", "-id", window, "_NET_WM_STATE"), 10,
                   what="the window to come back")
        wait_until(lambda: self.x("xdotool", "getactivewindow").strip() == window, 10,
                   what="the window to have the focus")

        # close() withdraws it from the desktop.
        self.run_in_page("window.second.close()")
        wait_until(lambda: {"call": "CloseNotification", "id": second["id"]} in service.calls, 10,
                   what="the notification to be withdrawn")

    def test_a_markup_service_gets_texts_that_cannot_draw_cut_or_flood(self):
        shell, service = self.start_with_bus(markup=True)
        self.assertEqual(self.server.report("request"), "granted")
        self.run_in_page(r"""
show('<b>Bank</b> &\u0000co', {body: '<a href="https://x.test/">log in</a> & <img src=y>\u0000!'});
show('T'.repeat(1 << 20), {body: '가'.repeat(5000)});""")
        # The body shows as the page's text, not as a link and an image; a NUL ends nothing.
        self.assertEqual(service.notified("<b>Bank</b> & co")["body"],
                         '&lt;a href="https://x.test/"&gt;log in&lt;/a&gt; &amp; &lt;img src=y&gt; !')
        self.assertEqual(service.notified("T" * 199 + "…")["body"], "가" * 999 + "…")

        # 30 at once, the first five replacing each other by their tag: with the two
        # above, ten are shown.
        self.run_in_page("""
window.heard = {show: 0, error: 0, close: 0};
for (let i = 0; i < 30; i++) {
  const shown = new Notification('flood ' + i, {tag: i < 5 ? 'same' : ''});
  for (const kind of Object.keys(heard)) shown.addEventListener(kind, () => { heard[kind] += 1; });
}
const settled = setInterval(() => {
  if (heard.show + heard.error < 30) return;
  clearInterval(settled);
  report('flood', heard);
}, 50);""")
        heard = self.server.report("flood")
        # Every one of them, shown or dropped, fires `show` as WebKit fires it for
        # any notification it hands over; none fires `error`.
        self.assertEqual((heard["show"], heard["error"]), (30, 0), heard)

        # Once ten seconds have passed since the first of the ten, one gets through again.
        self.run_in_page("window.later = setInterval(() => show('later', {}), 500)")
        service.notified("later", timeout=25)
        self.run_in_page("clearInterval(window.later)")
        summaries = service.summaries()
        self.assertEqual(summaries[2:summaries.index("later")], [f"flood {i}" for i in range(8)])
        self.assertEqual(shell.error_output().count("notifications come too fast"), 1,
                         shell.error_output())

    def test_without_a_session_bus_the_page_keeps_working(self):
        missing = tempfile.mkdtemp(prefix="velmar-nobus-")
        shell = self.start_shell(env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={missing}/none",
                                      "G_MESSAGES_DEBUG": "velmar"})
        self.assertEqual(self.server.report("permission"), "granted")
        self.run_in_page("show('Nobody listens', {body: 'x'})")
        self.assertEqual(self.server.report("invoke"),
                         "Command plugin:app|version not allowed by ACL")
        wait_until(lambda: "notification dropped, no session bus" in shell.error_output(), 10,
                   what="the debug line")
        self.assertIsNone(shell.process.poll())

    def run_in_page(self, script):
        """Has the hosted page run `script` as its next step."""
        self.steps = getattr(self, "steps", 0) + 1
        self.server.page(f"/step/{self.steps}", script, headers={"Content-Type": "text/javascript"})


if __name__ == "__main__":
    unittest.main(verbosity=2)
