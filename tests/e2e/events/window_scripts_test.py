"""The drag-region, print and zoom scripts in real WebKit, for both
operating-system names, and their absence from frames."""

import unittest

from common import EVENTS_HOST, ShellTestCase, page
from harness import geometry, never

# Each fixture element's id says whether a press on it is a drag region.
FIXTURE = """
<div id=plain_region data-deskhost-drag-region><button id=button_in_region>b</button>
  <span id=child_of_plain>s</span></div>
<div id=true_region data-deskhost-drag-region=true>t</div>
<div data-deskhost-drag-region=deep>
  <span id=child_of_deep>s</span>
  <div id=false_in_deep data-deskhost-drag-region=false><span id=child_of_false>x</span></div>
  <button id=marked_button data-deskhost-drag-region>b</button>
  <div id=tabindex_0 tabindex=0>t</div>
  <div id=tabindex_minus_1 tabindex=-1>t</div>
  <div id=role_button role=button>r</div>
  <div id=editable contenteditable>e</div>
  <div id=not_editable contenteditable=false>e</div>
  <div id=other_value data-deskhost-drag-region=yes>o</div>
  <a id=link_in_deep href=#>a</a>
</div>
<div id=outside>o</div>
"""
DRAG = {"plain_region", "true_region", "child_of_deep", "marked_button", "tabindex_minus_1",
        "not_editable", "other_value"}
NO_DRAG = {"button_in_region", "child_of_plain", "false_in_deep", "child_of_false", "tabindex_0",
           "role_button", "editable", "link_in_deep", "outside"}

# The scripts under test invoke synchronously from their listeners, and the
# shell answers small invokes in the order they arrive: once an invoke made
# afterwards has settled, every earlier refusal has reached the page, and one
# more task turn lets its unhandledrejection event fire.
SETTLED = """
  const afterEarlierInvokes = async () => {
    await window.__DESKHOST_INTERNALS__.invoke('plugin:velmar-test|marker').catch(() => {});
    await sleep(0);
  };
"""

# Dispatches presses and reports, per element, whether the page's bubbling
# listener on the document saw it, and which commands the script invoked.
TABLE_SCRIPT = SETTLED + """
  let seen = false;
  document.addEventListener('mousedown', () => (seen = true));
  document.addEventListener('mouseup', () => (seen = true));
  const fire = (id, type, detail, x = 5, y = 5, button = 0) => {
    seen = false;
    const event = new MouseEvent(type, { bubbles: true, cancelable: true, composed: true,
                                         detail, button, clientX: x, clientY: y });
    document.getElementById(id).dispatchEvent(event);
    return { seen, prevented: event.defaultPrevented };
  };
  const invoked = async () => { await afterEarlierInvokes(); return reasons.splice(0); };
  const table = {};
  for (const element of document.querySelectorAll('[id]')) table[element.id] = fire(element.id, 'mousedown', 1);
  const singles = await invoked();
  const ignored = [fire('child_of_deep', 'mousedown', 1, 5, 5, 1), fire('child_of_deep', 'mousedown', 3)];
  const ignoredInvokes = await invoked();
  const doublePress = fire('child_of_deep', 'mousedown', 2, 40, 7);
  const doublePressInvokes = await invoked();
  const stillRelease = fire('child_of_deep', 'mouseup', 2, 40, 7);
  const stillReleaseInvokes = await invoked();
  fire('child_of_deep', 'mousedown', 2, 40, 7);
  await invoked();
  fire('child_of_deep', 'mouseup', 2, 41, 7);
  const movedReleaseInvokes = await invoked();
  report('table', { table, singles, ignored, ignoredInvokes, doublePress, doublePressInvokes,
                    stillRelease, stillReleaseInvokes, movedReleaseInvokes });
"""

REFUSED = "Command {} not allowed by ACL"
START = REFUSED.format("plugin:window|start_dragging")
MAXIMIZE = REFUSED.format("plugin:window|internal_toggle_maximize")
ZOOM = REFUSED.format("plugin:webview|set_webview_zoom")

ZOOM_SCRIPT = SETTLED + """
  // How many zoom invokes one key press gives, and whether it was cancelled.
  const press = async (init) => {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    window.dispatchEvent(event);
    await afterEarlierInvokes();
    return [reasons.splice(0).length, event.defaultPrevented];
  };
  const keys = {
    control: await press({ key: '=', ctrlKey: true }),
    command: await press({ key: '-', metaKey: true }),
    other: await press({ key: 'a', ctrlKey: true, metaKey: true }),
  };
  const wheel = new WheelEvent('mousewheel', { bubbles: true, cancelable: true, ctrlKey: true, deltaY: -1 });
  window.dispatchEvent(wheel);
  await afterEarlierInvokes();
  report('zoom', { keys, wheel: [reasons.splice(0), wheel.defaultPrevented] });
"""


class WindowScriptsUnderTheEmptyGrantTest(ShellTestCase):
    def test_a_real_press_on_a_drag_region_is_hidden_and_the_window_stays(self):
        self.server.page("/", page(
            "<div id=bar data-deskhost-drag-region style='position:fixed;inset:0'></div>", """
          document.getElementById('bar').addEventListener('mousedown', () => report('target', 1));
          document.addEventListener('mousedown', () => report('document', 1));
          window.addEventListener('mousedown', () => report('window', 1));
          report('ready', 1);
        """))
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.server.report("ready")
        before = geometry(self.display, window)
        self.x("xdotool", "mousemove", "--window", window, "400", "300", "mousedown", "1")
        self.x("xdotool", "mousemove", "--window", window, "600", "450", "mouseup", "1")
        self.server.report("target")
        never(lambda: self.server.reports_named("document") + self.server.reports_named("window"),
              what="the press bubbled past the drag region")
        self.assertEqual(geometry(self.display, window), before)

    def test_print_returns_the_rejected_invoke_and_frames_have_no_window_scripts(self):
        frame_probe = """
          const seen = [];
          document.addEventListener('mousedown', () => seen.push('document'));
          document.getElementById('r').dispatchEvent(
            new MouseEvent('mousedown', { bubbles: true, cancelable: true, detail: 1 }));
          parent.postMessage({
            print: Function.prototype.toString.call(window.print).includes('[native code]'),
            eventInternals: typeof window.__DESKHOST_EVENT_PLUGIN_INTERNALS__,
            registry: typeof window.__internal_unstable_listeners_function_id__,
            seen }, '*');
        """
        self.server.page("/frame", "<!doctype html><div id=r data-deskhost-drag-region>r</div>"
                         f"<script>{frame_probe}</script>")
        self.server.page("/", page("<iframe src=/frame></iframe>", """
          const frame = new Promise((resolve) => addEventListener('message', (e) => resolve(e.data)));
          const printed = window.print();
          report('print', { promise: printed instanceof Promise, result: await settle(printed),
                            main: typeof window.__DESKHOST_EVENT_PLUGIN_INTERNALS__ });
          report('frame', await frame);
        """))
        self.start_shell()
        self.assertEqual(self.server.report("print"),
                         {"promise": True, "result": {"err": REFUSED.format("plugin:webview|print")},
                          "main": "object"})
        self.assertEqual(self.server.report("frame"),
                         {"print": True, "eventInternals": "undefined", "registry": "undefined",
                          "seen": ["document"]})

    def test_no_zoom_keys_without_zoom_hotkeys(self):
        self.server.page("/", page("", ZOOM_SCRIPT))
        self.start_shell()
        self.assertEqual(self.server.report("zoom"),
                         {"keys": {"control": [0, False], "command": [0, False], "other": [0, False]},
                          "wheel": [[], False]})


class WindowScriptsByOsNameTest(ShellTestCase):
    def run_table(self, os_name):
        self.server.page("/", page(FIXTURE, TABLE_SCRIPT))
        self.start_shell(binary=EVENTS_HOST, args=("--os-name", os_name))
        return self.server.report("table")

    def check_regions(self, result):
        for element, outcome in result["table"].items():
            with self.subTest(element):
                self.assertIn(element, DRAG | NO_DRAG)
                hidden = element in DRAG
                # A drag region's press is cancelled and never bubbles to the document.
                self.assertEqual(outcome, {"seen": not hidden, "prevented": hidden})
        self.assertEqual(result["singles"], [START] * len(DRAG))
        # Other buttons and click counts are left alone.
        self.assertEqual(result["ignored"], [{"seen": True, "prevented": False}] * 2)
        self.assertEqual(result["ignoredInvokes"], [])

    def test_linux_maximizes_on_the_second_press(self):
        result = self.run_table("linux")
        self.check_regions(result)
        self.assertEqual(result["doublePress"], {"seen": False, "prevented": True})
        self.assertEqual(result["doublePressInvokes"], [MAXIMIZE])
        self.assertEqual(result["stillReleaseInvokes"], [])
        self.assertEqual(result["movedReleaseInvokes"], [])

    def test_macos_maximizes_on_the_second_release_unless_the_mouse_moved(self):
        result = self.run_table("macos")
        self.check_regions(result)
        self.assertEqual(result["doublePress"], {"seen": True, "prevented": False})
        self.assertEqual(result["doublePressInvokes"], [])
        self.assertEqual(result["stillRelease"], {"seen": True, "prevented": False})
        self.assertEqual(result["stillReleaseInvokes"], [MAXIMIZE])
        self.assertEqual(result["movedReleaseInvokes"], [])

    def test_zoom_keys_use_control_on_linux_and_command_on_macos(self):
        for os_name, control, command in (("linux", 1, 0), ("macos", 0, 1)):
            with self.subTest(os_name):
                self.server.reports.clear()
                self.server.page("/", page("", ZOOM_SCRIPT))
                shell = self.start_shell(binary=EVENTS_HOST,
                                         args=("--os-name", os_name, "--zoom-keys"))
                # The key is never cancelled; Control with the wheel zooms everywhere.
                self.assertEqual(self.server.report("zoom"), {
                    "keys": {"control": [control, False], "command": [command, False],
                             "other": [0, False]},
                    "wheel": [[ZOOM], True]})
                shell.kill()

    def test_the_zoom_script_keeps_its_names_out_of_the_page(self):
        # Top-level declarations of names the zoom script uses inside: they
        # load only when the script declared none of them globally.
        own = ("<script>let zoom = 'page'; const internals = 'page'; let osName = 'page';"
               " function apply() { return 'page'; } window.ownScript = 'ran';</script>")
        self.server.page("/", page(own, """
          report('names', { ran: window.ownScript, zoom, internals, osName, apply: apply() });
        """ + ZOOM_SCRIPT))
        self.start_shell(binary=EVENTS_HOST, args=("--os-name", "linux", "--zoom-keys"))
        self.assertEqual(self.server.report("names"), {
            "ran": "ran", "zoom": "page", "internals": "page", "osName": "page", "apply": "page"})
        self.assertEqual(self.server.report("zoom")["keys"]["control"], [1, False])


if __name__ == "__main__":
    unittest.main()
