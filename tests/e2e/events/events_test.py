"""Events between host and page in real WebKit. The product refuses the event
commands; the events host, whose grant allows them, shows the event rules."""

import os
import select
import tempfile
import unittest

from common import EVENTS_HOST, ShellTestCase, page
from harness import geometry, never, wait_until

ANY = "{kind: 'Any'}"
MAIN_WINDOW = "{kind: 'Window', label: 'main'}"


class EventsUnderTheEmptyGrantTest(ShellTestCase):
    def test_listen_is_refused_and_no_resize_reaches_the_page(self):
        # The page forges registry entries for every id the host could use:
        # a delivery of the shell's resize would reach its callback.
        self.server.page("/", page("", """
          const listened = await settle(listen('deskhost://resize', {kind: 'Window', label: 'main'}, () => {}));
          const entries = Object.create(null);
          const handlerId = I.transformCallback(() => report('delivered', 1));
          for (let id = 0; id < 64; id++) entries[id] = { target: {kind: 'Any'}, handlerId };
          window.__internal_unstable_listeners_object_id__ = { 'deskhost://resize': entries };
          report('listened', listened);
        """))
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.assertEqual(self.server.report("listened"),
                         {"err": "Command plugin:event|listen not allowed by ACL"})
        self.x("xdotool", "windowsize", window, "1000", "700")
        wait_until(lambda: geometry(self.display, window)[2:] == (1000, 700), what="the resize")
        never(lambda: self.server.reports_named("delivered"), what="a forged listener was called")
        self.assertEqual(self.server.reports_named("failure"), [])


class EventRulesTest(ShellTestCase):
    def start_host(self):
        return self.start_shell(binary=EVENTS_HOST)

    def test_ids_order_unlisten_and_names(self):
        self.server.page("/", page("", f"""
          const got = [];
          const a = await listen('e', {ANY}, (r) => got.push(['a', r.id, r.payload, r.event]));
          const b = await listen('e', {ANY}, (r) => got.push(['b', r.id, r.payload]));
          await I.invoke('plugin:event|emit', {{ event: 'e', payload: {{ n: 1 }} }});
          await until(() => got.length >= 2);
          await I.invoke('plugin:event|unlisten', {{ event: 'e', eventId: a }});
          await I.invoke('plugin:event|emit', {{ event: 'e', payload: 2 }});
          await until(() => got.length >= 3);
          // Events arrive in the order they were emitted: once this one is in,
          // a late delivery to the removed listener would have come first.
          let empty = null;
          await listen('', {ANY}, (r) => (empty = r.payload));
          await I.invoke('plugin:event|emit', {{ event: '' }});
          await until(() => empty !== null || got.length > 3);
          const remains = window.__internal_unstable_listeners_object_id__['e'][a] !== undefined;
          const blank = await settle(listen('a b', {ANY}, () => {{}}));
          report('result', {{ a, b, got, remains, empty, blank }});
        """))
        self.start_host()
        result = self.server.report("result")
        a, b = result["a"], result["b"]
        self.assertEqual(b, a + 1)
        self.assertEqual(result["got"], [["a", a, {"n": 1}, "e"], ["b", b, {"n": 1}], ["b", b, 2]])
        # The page's own entry stays until it calls unregisterListener.
        self.assertTrue(result["remains"])
        self.assertIsNone(result["empty"])  # delivered, with a null payload
        self.assertEqual(result["blank"], {"err": "invalid args `event` for command `listen`: Event "
                                           "name must include only alphanumeric characters, `-`, "
                                           "`/`, `:` and `_`."})

    def test_targets_of_emit_to_and_of_the_shells_own_resize(self):
        self.server.page("/", page("", """
          const got = [];
          const record = (who) => (r) => got.push([who, r.event, r.payload]);
          await listen('deskhost://resize', {kind: 'AnyLabel', label: 'main'}, record('anyLabel'));
          await listen('deskhost://resize', {kind: 'Window', label: 'main'}, record('window'));
          await listen('ping', {kind: 'App'}, record('app'));
          await listen('ping', {kind: 'Any'}, record('any'));
          await listen('ping', {kind: 'Window', label: 'main'}, record('window'));
          await I.invoke('plugin:event|emit_to',
                         { target: {kind: 'Window', label: 'main'}, event: 'deskhost://resize', payload: 'x' });
          await I.invoke('plugin:event|emit_to', { target: {kind: 'App'}, event: 'ping', payload: 1 });
          await until(() => got.length >= 4);
          report('emitted', got.splice(0));
          await until(() => got.length >= 1, 15000);
          // Emitted after the resize reached its listeners: any other listener
          // the resize reaches hears it before this.
          await I.invoke('plugin:event|emit_to', { target: {kind: 'App'}, event: 'ping', payload: 2 });
          await until(() => got.some((g) => g[0] === 'app'));
          report('resized', got.filter((g) => g[1] !== 'ping'));
        """))
        shell = self.start_host()
        window = shell.window_id(self.display)
        self.assertEqual(sorted(self.server.report("emitted")),
                         [["any", "ping", 1], ["anyLabel", "deskhost://resize", "x"],
                          ["app", "ping", 1], ["window", "deskhost://resize", "x"]])
        self.x("xdotool", "windowsize", window, "1000", "700")
        # Only the Window listener hears the shell's resize, in device pixels.
        self.assertEqual(self.server.report("resized"),
                         [["window", "deskhost://resize", {"width": 1000, "height": 700}]])

    def test_a_watched_window_is_not_closed_and_its_page_hears_the_request(self):
        self.server.page("/", page("", f"""
          await listen('deskhost://close-requested', {MAIN_WINDOW},
                       (r) => report('requested', [r.event, r.payload]));
          report('ready', 1);
        """))
        shell = self.start_host()
        window = shell.window_id(self.display)
        self.server.report("ready")
        self.x(os.environ["VELMAR_E2E_XTOOL"], "close", window)
        self.assertEqual(self.server.report("requested"), ["deskhost://close-requested", None])
        never(lambda: shell.process.poll() is not None, what="the shell ended")
        self.assertEqual(geometry(self.display, window)[2:], (1280, 820))

    def test_a_system_theme_change_reaches_the_window_listener(self):
        self.system_theme("Adwaita")
        self.server.page("/", page("", f"""
          await listen('deskhost://theme-changed', {MAIN_WINDOW}, (r) => report('theme', r.payload));
          report('ready', 1);
        """))
        self.start_host()
        self.server.report("ready")
        self.system_theme("Adwaita-dark")
        self.assertEqual(self.server.report("theme"), "dark")

    def test_file_drag_events_carry_paths_and_positions(self):
        names = ["drag-enter", "drag-over", "drag-drop"]
        listens = "".join(
            f"await listen('deskhost://{n}', {{kind: 'Webview', label: 'main'}},"
            f" (r) => report('{n}', r.payload));" for n in names)
        self.server.page("/", page("drop here", listens + "report('ready', 1);"))
        dropped = tempfile.NamedTemporaryFile(suffix=".txt", delete=False)
        dropped.close()
        self.addCleanup(os.unlink, dropped.name)
        shell = self.start_host()
        window = shell.window_id(self.display)
        self.server.report("ready")
        source = self.drag_in(window, dropped.name)
        select.select([source.stdout], [], [], 10)
        enter, over, drop = (self.server.report(n) for n in names)
        self.assertEqual(enter["paths"], [dropped.name])
        self.assertEqual(drop["paths"], [dropped.name])
        self.assertEqual(sorted(over), ["position"])
        self.assertEqual(sorted(drop["position"]), ["x", "y"])


if __name__ == "__main__":
    unittest.main()
