"""Hostile page input against the product shell (empty grant) in real WebKit:
malformed invokes from the page and from a cross-origin frame, an invoke storm,
a very large body, and a web content process that keeps dying. After each the
shell must still be running and answering the page."""

import json
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import PORT, wait_until  # noqa: E402
from bridge_test import CSP_BLOCKING_IPC, BridgeTestCase, page, refused  # noqa: E402

MIB = 1 << 20
SET_TITLE = "plugin:window|set_title"

# What every hostile document sends: over the `ipc` scheme (its body is read
# before any key is compared, so no key is needed to reach the JSON reader) and
# over the message channel by every way a document might reach it. Only the
# main frame's `ipc` object leads there: a frame finds none.
ATTACKS = r"""
const deep = '['.repeat(100000) + ']'.repeat(100000);
async function post(body, contentType = 'application/json') {
  const headers = {'Content-Type': contentType, 'Deskhost-Callback': '1', 'Deskhost-Error': '2',
                   'Deskhost-Invoke-Key': 'not-the-key'};
  const r = await fetch('ipc://localhost/' + encodeURIComponent('plugin:window|set_title'),
                        {method: 'POST', headers, body});
  return [r.status, await r.text()];
}
async function attack() {
  const scheme = {
    overflow: await settle(post('1e999')),
    nestedOverflow: await settle(post('{"a":[1e999]}')),
    invalidUtf8: await settle(post(new Uint8Array([0x22, 0xff, 0xfe, 0x22]))),
    nul: await settle(post('{"a":"\u0000"}')),
    // Well-formed: read, then dropped for the wrong key without a reply.
    deep: await settle(post(deep), 2000),
  };
  const guessed = JSON.stringify({cmd: 'plugin:window|set_title', callback: 1, error: 2,
                                  payload: {title: 'x'}, __DESKHOST_INVOKE_KEY__: 'guessed'});
  const values = [guessed, '[1e999]', '"\ud800"', deep, 'a\u0000b', {cmd: 'x'}, 5, null, [1e308 * 10]];
  const routes = {
    own: () => window.ipc.postMessage,
    handler: () => (m) => window.webkit.messageHandlers.ipc.postMessage(m),
    parent: () => parent !== window && parent.ipc.postMessage,
    event: () => (m) => (parent === window ? document : parent.document)
      .dispatchEvent(new CustomEvent('velmar-message:ipc', {detail: m})),
  };
  const reached = [];
  for (const [name, route] of Object.entries(routes)) {
    try {
      const post = route();
      if (!post) continue;
      for (const value of values) post(value);
      reached.push(name);
    } catch (e) {}
  }
  return {...scheme, reached};
}
"""


def hostile_page(script, head=""):
    return page(ATTACKS + script, head)


# ASan's quarantine keeps freed memory resident: there, RSS tells nothing of leaks.
MEMORY_TELLS = not os.environ.get("VELMAR_E2E_ASAN")


def rss_kib(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def settled_rss_kib(pid, timeout=60.0):
    """The resident size once it holds still: ten readings 0.1 s apart within
    1 % of each other, as after the shell has freed what a burst left."""
    readings = []

    def steady():
        readings.append(rss_kib(pid))
        last = readings[-10:]
        return len(last) == 10 and max(last) <= min(last) * 1.01 and last[-1]
    try:
        return wait_until(steady, timeout, 0.1, "the shell's memory to settle")
    except AssertionError as error:
        raise AssertionError(f"{error}; last readings {readings[-10:]} KiB") from None


class FaultTest(BridgeTestCase):
    def assert_alive(self, shell):
        self.assertIsNone(shell.process.poll(), shell.error_output())

    def test_malformed_input_from_the_page_and_a_cross_origin_frame(self):
        self.server.page("/frame", hostile_page(
            "report('frame', await attack()); parent.postMessage('done', '*');"))
        shell = self.open(ATTACKS + """
            const errors = [];
            console.error = (...args) => errors.push(args.map(String).join(' '));
            const own = await attack();
            const frame = document.createElement('iframe');
            frame.src = 'http://localhost:%d/frame';
            document.body.append(frame);
            const frameDone = new Promise((resolve) => addEventListener('message', resolve));
            await frameDone;
            // Posts are answered in order: once this last one's error is in, no
            // error of the ones before is still to come. The page's own routes
            // (its `ipc` object, an event on its document) send nine posts
            // each, eight of which are answered with one console error.
            window.ipc.postMessage(5);
            for (let i = 0; i < 200 && errors.length < 17; ++i) await sleep(50);
            report('page', {own, errors, next: await invoke('%s')});""" % (PORT, SET_TITLE))
        out = self.report("page")
        frame = self.server.report("frame", timeout=20)
        # The page reaches the channel by its own routes; the cross-origin
        # frame by none, and none of its posts is answered in the page.
        self.assertEqual(out["own"].pop("reached"), ["own", "event"])
        self.assertEqual(frame.pop("reached"), [])
        for name, scheme in (("page", out["own"]), ("frame", frame)):
            with self.subTest(name):
                for case in ("overflow", "nestedOverflow", "invalidUtf8", "nul"):
                    status, text = scheme[case]["ok"]
                    self.assertEqual(status, 500, case)
                    self.assertTrue(text.startswith("[json.exception."), (case, text))
                self.assertIn("number overflow", scheme["overflow"]["ok"][1])
                self.assertEqual(scheme["deep"], {"pending": True})
        errors = out["errors"]
        self.assertEqual(len(errors), 17, errors)
        self.assertEqual(errors.pop(), "invalid message: expected a string holding the invoke "
                         "message as JSON")
        self.assertEqual(sum("number overflow" in e for e in errors), 2, errors)
        self.assertEqual(sum(e == "invalid message: expected a string holding the invoke "
                                  "message as JSON" for e in errors), 8, errors)
        self.assertEqual(sum(e == "invalid type: expected an invoke message object"
                             for e in errors), 2, errors)
        # The shell survived all of it and answers the page's next invoke.
        self.assertEqual(out["next"], refused(SET_TITLE))
        self.assert_alive(shell)

    def test_page_side_faults_reject_the_invoke_and_leave_no_callbacks(self):
        script = """
            const warnings = [];
            console.warn = (...args) => warnings.push(args.map(String).join(' '));
            const outcome = (f) => { try { return {returned: f()}; } catch (e) { return {threw: String(e)}; } };
            internals.callbacks.set(7, 'not a function');
            const registered = internals.callbacks.size;
            const out = {
              notAFunction: outcome(() => internals.runCallback(7, 1)),
              noFunctionGiven: outcome(() => internals.runCallback(internals.transformCallback(), 1)),
              textGiven: outcome(() => internals.runCallback(internals.transformCallback('text'), 1)),
              badHeaders: await invoke('%s', {}, {headers: {'bad name': 'v'}}),
              loneSurrogate: await invoke('plugin:window|\\ud800'),
              // Taken by the scheme, refused by the channel it falls back to.
              bigIntInArray: await invoke('%s', [1n]),
              next: await invoke('%s'),
            };
            out.leftOver = internals.callbacks.size - registered - 2;
            out.warnings = warnings.length;
            report('faults', out);""" % (SET_TITLE, SET_TITLE, SET_TITLE)
        # The policy blocks the scheme: the last invokes fall back to the channel.
        self.open(script, CSP_BLOCKING_IPC)
        out = self.report("faults")
        # Returned nothing (JSON leaves out undefined) and threw nothing.
        self.assertEqual(out["notAFunction"], {})
        self.assertEqual(out["noFunctionGiven"], {})
        self.assertEqual(out["textGiven"], {})
        # Thrown while sending, before anything left the page.
        self.assertTrue(out["badHeaders"]["err"].startswith("Error: "), out)
        self.assertTrue(out["loneSurrogate"]["err"].startswith("Error: "), out)
        self.assertTrue(out["bigIntInArray"]["err"].startswith("Error: "), out)
        self.assertEqual(out["next"], refused(SET_TITLE))
        # Every invoke removed both its callbacks; only the two registered directly stay.
        self.assertEqual(out["leftOver"], 0)
        self.assertEqual(out["warnings"], 2)  # the non-function entry; the fallback


class FaultStressTest(BridgeTestCase):
    """The long runs (label stress): invoke storms, a very large body and a
    content process killed again and again."""
    assert_alive = FaultTest.assert_alive

    def storm(self, head=""):
        """10,000 invokes with 256 in flight; the shell's memory before and after."""
        self.server.page("/", page("""
            const storm = async (total, inFlight) => {
              const counts = {};
              let sent = 0;
              const worker = async () => {
                while (sent < total) {
                  ++sent;
                  const key = JSON.stringify(await settle(internals.invoke('%s', {n: sent}), 60000));
                  counts[key] = (counts[key] || 0) + 1;
                }
              };
              await Promise.all(Array.from({length: inFlight}, worker));
              return counts;
            };
            await report('warm', await storm(1024, 256));
            // The level before is taken while the page rests.
            while (!(await fetch('/go')).ok) await sleep(100);
            const started = performance.now();
            const counts = await storm(10000, 256);
            report('storm', {counts, ms: performance.now() - started,
                             next: await invoke('%s')});""" % (SET_TITLE, SET_TITLE), head))
        shell = self.start_shell()
        refusal = json.dumps(refused(SET_TITLE), separators=(",", ":"))
        self.assertEqual(self.server.report("warm", timeout=120), {refusal: 1024})
        before = settled_rss_kib(shell.pid)
        self.server.page("/go", "go")
        out = self.server.report("storm", timeout=400)
        self.assertEqual(out["counts"], {refusal: 10000})
        self.assertEqual(out["next"], refused(SET_TITLE))
        after = settled_rss_kib(shell.pid)
        print(f"storm {head and 'channel' or 'scheme'}: {out['ms']:.0f} ms, "
              f"RSS {before} -> {after} KiB", file=sys.stderr)
        if MEMORY_TELLS:
            self.assertLessEqual(after, before * 1.10, f"RSS {before} -> {after} KiB")
        self.assert_alive(shell)

    def test_invoke_storm_over_the_scheme(self):
        self.storm()

    def test_invoke_storm_over_the_message_channel(self):
        self.storm(CSP_BLOCKING_IPC)


    def test_a_64_mib_body_with_a_wrong_key_is_dropped_without_stalling(self):
        shell = self.open("""
            const body = '{"data":"' + 'x'.repeat(64 * 1048576 - 11) + '"}';
            await report('ready', body.length);
            while (!(await fetch('/go')).ok) await sleep(100);
            let ticks = 0;
            const timer = setInterval(() => ++ticks, 20);
            // Invokes while the body is on its way: the shell must keep answering them.
            let sending = true;
            const answers = [];
            const probe = (async () => {
              while (sending) {
                const started = performance.now();
                const r = await settle(internals.invoke('%s'), 20000);
                answers.push([r.err === 'Command %s not allowed by ACL', performance.now() - started]);
                await sleep(50);
              }
            })();
            const headers = {'Content-Type': 'application/json', 'Deskhost-Callback': '1',
                             'Deskhost-Error': '2', 'Deskhost-Invoke-Key': 'not-the-key'};
            const big = await settle(fetch('ipc://localhost/x', {method: 'POST', headers, body}), 8000);
            sending = false;
            await probe;
            clearInterval(timer);
            await report('big', {big, ticks, answers});
            // The platform keeps an unanswered request, body and all, until its page goes.
            location.href = '/done';""" % (SET_TITLE, SET_TITLE))
        self.server.page("/done", page("report('done', true);"))
        self.assertEqual(self.server.report("ready", timeout=60), 64 * MIB)
        before = settled_rss_kib(shell.pid)
        with open(f"/proc/{shell.pid}/clear_refs", "w") as refs:
            refs.write("5")  # restarts the peak (VmHWM) from the current level
        self.server.page("/go", "go")
        out = self.report("big")
        peak = rss_kib(shell.pid, "VmHWM")
        self.server.report("done", timeout=30)
        after = settled_rss_kib(shell.pid)
        latencies = [ms for _, ms in out["answers"]]
        print(f"64 MiB body: RSS {before} KiB, peak +{(peak - before) // 1024} MiB, "
              f"after {after} KiB; {out['ticks']} ticks; {len(latencies)} invokes, slowest "
              f"{max(latencies):.0f} ms", file=sys.stderr)
        self.assertEqual(out["big"], {"pending": True})  # the wrong key gets no reply
        self.assertGreater(out["ticks"], 100)
        self.assertTrue(all(ok for ok, _ in out["answers"]), out["answers"])
        self.assertGreater(len(latencies), 10)
        # The peak is printed, not bounded: most of it is WebKit's own (twice the
        # body before the shell reads a byte). What is left afterwards would be a fault.
        if MEMORY_TELLS:
            self.assertLessEqual(after, before * 1.10, f"RSS {before} -> {after} KiB")
        self.assert_alive(shell)


    def test_the_page_comes_back_after_ten_content_process_kills(self):
        shell = self.open("report('loaded', await invoke('%s'));" % SET_TITLE)
        self.assertEqual(self.report("loaded"), refused(SET_TITLE))
        killed = set()
        for load in range(2, 12):
            pids = wait_until(lambda: set(shell.descendants("WebKitWebProces")) - killed, 30,
                              what="a live web content process")
            for pid in pids:
                os.kill(pid, signal.SIGKILL)
            killed |= pids
            # Generous: reloading after a crash may back off further each time.
            self.assertEqual(self.server.report("loaded", timeout=120, count=load),
                             refused(SET_TITLE))
        self.assert_alive(shell)


if __name__ == "__main__":
    unittest.main()
