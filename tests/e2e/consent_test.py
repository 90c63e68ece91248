"""What a page may use of the computer, on the user's say, in the real shell
with WebKit's stand-in camera and microphone: the question (read through the
accessibility tree), Deny and Escape, Allow and a live video track, no second
question, another site's frame, the mark while the camera is live and its
stop action, and what permissions.query tells the page."""

import json
import unittest

from harness import PORT, STEP_DRIVER, ShellTestCase, never, wait_until

FOREIGN = f"http://localhost:{PORT}"  # the same server under another name: another site
HOST = f"127.0.0.1:{PORT}"

PAGE = """<!doctype html><title>consent</title><body style='margin:0'><script>
""" + STEP_DRIVER + """window.query = (name, as) =>
  navigator.permissions.query({name}).then((s) => report(as, s.state), (e) => report(as, e.name));
// Asks for `constraints`; reports the error's name, or the track's state and
// whether a frame of it could be drawn with something in it.
window.capture = async (constraints, as) => {
  let stream;
  try {
    stream = await navigator.mediaDevices.getUserMedia(constraints);
  } catch (error) {
    report(as, error.name);
    return;
  }
  const track = stream.getTracks()[0];
  track.addEventListener('ended', () => report(as + '-ended', track.readyState));
  window.tracks = (window.tracks || []).concat([track]);
  let drawn = null;
  if (track.kind === 'video') {
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = stream;
    await video.play();
    while (!video.videoWidth) await new Promise((r) => setTimeout(r, 50));
    const canvas = document.createElement('canvas');
    canvas.width = 32;
    canvas.height = 24;
    const context = canvas.getContext('2d');
    for (let tries = 0; tries < 40 && !drawn; ++tries) {
      context.drawImage(video, 0, 0, 32, 24);
      drawn = context.getImageData(0, 0, 32, 24).data.some((value, i) => i % 4 !== 3 && value > 0);
      if (!drawn) await new Promise((r) => setTimeout(r, 50));
    }
  }
  report(as, {kind: track.kind, state: track.readyState, drawn});
};
window.locate = (as) => navigator.geolocation.getCurrentPosition(
  () => report(as, 'position'), (error) => report(as, error.code), {timeout: 20000});
window.names = (as) => navigator.mediaDevices.enumerateDevices().then(
  (devices) => report(as, devices.filter((d) => d.kind === 'videoinput').map((d) => d.label)));
</script>"""

# Another site's frame that wants the pointer on a click.
LOCKING_FRAME = """<!doctype html><body style='margin:0;height:200px;background:#ccc'><script>
const report = (name, value) => fetch('/report/' + name, {method: 'POST', body: JSON.stringify(value)});
document.addEventListener('pointerlockchange', () => report('frame-lock', !!document.pointerLockElement));
document.addEventListener('pointerlockerror', () => report('frame-lock', 'error'));
document.body.addEventListener('click', () => document.body.requestPointerLock());
requestAnimationFrame(() => requestAnimationFrame(() => report('frame-painted', 1)));
</script>"""

# Another site's frame asks for the camera as soon as it loads.
FRAME = """<!doctype html><script>
navigator.mediaDevices.getUserMedia({video: true}).then(
  () => fetch('/report/frame', {method: 'POST', body: '"allowed"'}),
  (error) => fetch('/report/frame', {method: 'POST', body: JSON.stringify(error.name)}));
</script>"""


class ConsentTest(ShellTestCase):
    def open_shell(self):
        self.server.page("/", PAGE)
        self.server.page("/frame", FRAME)
        self.steps = 0
        env = self.accessibility_bus()
        env.update({"VELMAR_TEST_MOCK_CAPTURE_DEVICES": "1", "G_MESSAGES_DEBUG": "velmar"})
        self.shell = self.start_shell(env=env)
        self.shell.window_id(self.display)
        wait_until(lambda: self.accessible_tree(self.shell), 15, 0.2, "the accessibility tree")

    def step(self, script):
        self.steps += 1
        self.server.page(f"/step/{self.steps}", script, headers={"Content-Type": "text/javascript"})

    def tree(self):
        return self.accessible_tree(self.shell, "--states") or []

    def question(self):
        """(the texts, the default button) of the shell's open question, or None."""
        rows = self.tree()
        for index, (depth, role, name, showing, _) in enumerate(rows):
            if role == "alert" and showing:
                inside = []
                for row in rows[index + 1:]:
                    if row[0] <= depth:
                        break
                    inside.append(row)
                texts = [row[2] for row in inside if row[1] == "label" and row[2]]
                default = [row[2] for row in inside if row[1] == "push button" and "default" in row[4]]
                return texts, default
        return None

    def notice(self):
        """The texts and buttons of the bar over the page, while it shows."""
        rows = self.tree()
        for index, (depth, role, name, showing, _) in enumerate(rows):
            if role == "info bar" and showing:
                return [row[2] for row in rows[index + 1:] if row[0] > depth and row[3] and row[2]
                        and row[1] in ("label", "push button")]
        return None

    def answer(self, *keys):
        dialog = self.x("xdotool", "search", "--onlyvisible", "--name", "^Allow access\\?$").split()[0]
        self.x("xdotool", "windowfocus", "--sync", dialog, "key", *keys)
        wait_until(lambda: self.question() is None, 15, 0.2, "the question to close")

    def test_deny_and_escape_refuse_and_another_sites_frame_is_never_asked_for(self):
        self.open_shell()
        self.step("query('microphone', 'before');"
                  f"const f = document.createElement('iframe'); f.src = '{FOREIGN}/frame';"
                  "document.body.appendChild(f);")
        self.assertEqual(self.server.report("before"), "prompt")
        self.assertEqual(self.server.report("frame"), "NotAllowedError")
        self.assertIsNone(self.question())

        self.step("capture({audio: true}, 'microphone')")
        texts, default = wait_until(self.question, 20, 0.2, "the question for the microphone")
        self.assertIn(f"Allow {HOST} to use your microphone?", texts)
        self.assertEqual(default, ["Deny"])
        self.answer("Escape")
        self.assertEqual(self.server.report("microphone"), "NotAllowedError")

        # Return lands on Deny, the default.
        self.step("capture({video: true}, 'camera')")
        texts, default = wait_until(self.question, 20, 0.2, "the question for the camera")
        self.assertIn(f"Allow {HOST} to use your camera?", texts)
        self.answer("Return")
        self.assertEqual(self.server.report("camera"), "NotAllowedError")

        # Both answers hold: asked again, the page is refused without a question.
        self.step("query('camera', 'after'); capture({video: true, audio: true}, 'both')")
        self.assertEqual(self.server.report("after"), "denied")
        self.assertEqual(self.server.report("both"), "NotAllowedError")
        never(self.question, 1.0, what="a second question")

        self.step("locate('location')")
        wait_until(self.question, 20, 0.2, "the question for the location")
        self.answer("Escape")
        self.assertEqual(self.server.report("location"), 1)  # PERMISSION_DENIED
        self.assertIsNone(self.shell.process.poll())

    def test_allow_gives_a_live_camera_shown_over_the_page_until_stopped(self):
        self.open_shell()
        self.step("query('camera', 'before'); names('names-before')")
        self.assertEqual(self.server.report("before"), "prompt")
        self.assertEqual(self.server.report("names-before"), [""] * len(
            self.server.report("names-before")))
        self.assertIsNone(self.notice())

        self.step("capture({video: true}, 'first')")
        texts, default = wait_until(self.question, 20, 0.2, "the question for the camera")
        self.assertIn(f"Allow {HOST} to use your camera?", texts)
        self.assertEqual(default, ["Deny"])
        self.answer("Tab", "Return")  # Allow
        self.assertEqual(self.server.report("first"), {"kind": "video", "state": "live", "drawn": True})
        notice = wait_until(self.notice, 15, 0.2, "the mark of the live camera")
        self.assertEqual(notice, [f"{HOST} is using your camera.", "Stop"])

        # The same kind again: no second question.
        self.step("capture({video: true}, 'second'); query('camera', 'granted'); names('names')")
        self.assertEqual(self.server.report("second")["state"], "live")
        self.assertEqual(self.server.report("granted"), "granted")
        self.assertTrue(all(self.server.report("names")), self.server.report("names"))
        self.assertIsNone(self.question())

        # One action ends every track; the next capture is asked for again.
        self.assertTrue(self.accessible_tree(self.shell, "--press", "Stop"))
        self.assertEqual(self.server.report("first-ended"), "ended")
        self.assertEqual(self.server.report("second-ended"), "ended")
        wait_until(lambda: self.notice() is None, 15, 0.2, "the mark to go")
        self.step("query('camera', 'stopped')")
        self.assertEqual(self.server.report("stopped"), "prompt")
        self.assertIsNone(self.shell.process.poll())

    def test_location_allowed_is_unavailable_and_the_pointer_locks_for_the_application_only(self):
        self.open_shell()
        self.step("locate('allowed')")
        texts, _ = wait_until(self.question, 20, 0.2, "the question for the location")
        self.assertIn(f"Allow {HOST} to know your location?", texts)
        self.answer("Tab", "Return")
        # No location service on the test's buses: POSITION_UNAVAILABLE.
        self.assertEqual(self.server.report("allowed", timeout=30), 2)
        self.step("query('geolocation', 'after')")
        self.assertEqual(self.server.report("after"), "granted")

        # The pointer: locked on a click of the application's page, released by
        # Escape; never for a click in another site's frame.
        self.server.page("/locking-frame", LOCKING_FRAME)
        self.step("document.body.style.height = '600px';"
                  "document.addEventListener('pointerlockchange', () => "
                  "  report('lock', !!document.pointerLockElement));"
                  "document.body.addEventListener('click', (event) => {"
                  "  if (event.clientY > 300) document.body.requestPointerLock(); });"
                  "const f = document.createElement('iframe');"
                  f"f.src = '{FOREIGN}/locking-frame';"
                  "f.style = 'position:fixed;left:0;top:0;width:400px;height:200px;border:0';"
                  "document.body.appendChild(f);")
        self.server.report("frame-painted")
        window = self.shell.window_id(self.display)
        self.x("xdotool", "mousemove", "--window", window, "100", "100", "click", "1")
        self.assertEqual(self.server.report("frame-lock"), "error")
        self.x("xdotool", "mousemove", "--window", window, "200", "450", "click", "1")
        self.assertEqual(self.server.report("lock"), True)
        # The page may hear of the lock before the window has grabbed the
        # pointer: Escape is pressed until the page hears of the release.
        def released():
            self.x("xdotool", "windowfocus", "--sync", window, "key", "Escape")
            return len(self.server.reports_named("lock")) > 1
        wait_until(released, 15, 0.5, "the pointer released by Escape")
        self.assertEqual(self.server.report("lock", count=2), False)
        self.assertIn("denied pointer lock", self.shell.error_output())


if __name__ == "__main__":
    unittest.main(verbosity=2)
