"""The page bridge in real WebKit: test pages on the loopback server invoke
commands and report what they received.

The product shell (velmar-e2e) shows what every page meets under the empty
grant. The bridge host (velmar-bridge-host) runs the same bridge with a
granted `test` family, for what needs a command that answers: the payload
encoder, the JSON.parse form and channels. Some pages forge requests; they run
in a shell whose first 16-byte random draw is fixed, so the invoke key is known."""

import json
import os
import sys
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import ORIGIN, PORT, ShellTestCase, wait_until  # noqa: E402

Z85 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#"


def z85(data):
    text = ""
    for i in range(0, len(data), 4):
        value = int.from_bytes(data[i:i + 4], "big")
        chunk = ""
        for _ in range(5):
            chunk = Z85[value % 85] + chunk
            value //= 85
        text += chunk
    return text


# The invoke key of a process started with the fixed-entropy preload.
KEY = z85(bytes(range(16)))
FIXED_KEY = {"LD_PRELOAD": os.environ.get("VELMAR_E2E_FIXED_ENTROPY", "")}
HOST = os.environ.get("VELMAR_E2E_BRIDGE_HOST", "")

# Shared by every test page. `settle` turns a promise into {ok}, {err} or
# {pending} so a missing reply shows as such; array buffers become {bytes}.
HELPERS = r"""
const internals = window.__DESKHOST_INTERNALS__;
const report = (name, value) =>
  fetch('@ORIGIN@/report/' + name, {method: 'POST', body: JSON.stringify(value)}).catch(() => {});
const plain = (v) => v instanceof ArrayBuffer ? {bytes: Array.from(new Uint8Array(v))} : v;
const settle = (promise, ms = 3000) => Promise.race([
  promise.then((v) => ({ok: plain(v)}),
               (e) => ({err: e instanceof Error ? 'Error: ' + e.message : plain(e)})),
  new Promise((resolve) => setTimeout(() => resolve({pending: true}), ms))]);
const invoke = (cmd, ...rest) => settle(internals.invoke(cmd, ...rest));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
"""

# A forged request straight to the `ipc` scheme, as a page that knows the key.
FORGE = r"""
const KEY = @KEY@;
async function forge(command, change = {}) {
  const headers = {'Content-Type': 'application/json', 'Deskhost-Callback': '1',
                   'Deskhost-Error': '2', 'Deskhost-Invoke-Key': KEY, ...(change.headers || {})};
  for (const name of change.drop || []) delete headers[name];
  const init = {method: change.method || 'POST', headers};
  if (init.method === 'POST') init.body = change.body === undefined ? '{}' : change.body;
  const r = await fetch('ipc://localhost/' + encodeURIComponent(command), init);
  return {status: r.status, body: await r.text(), type: r.headers.get('Content-Type'),
          response: r.headers.get('Deskhost-Response')};
}
"""

CSP_BLOCKING_IPC = "<meta http-equiv='Content-Security-Policy' content=\"connect-src 'self'\">"


def page(script, head="", forge=False):
    helpers = HELPERS + (FORGE if forge else "")
    helpers = helpers.replace("@ORIGIN@", ORIGIN).replace("@KEY@", json.dumps(KEY))
    return ("<!doctype html><meta charset=utf-8>" + head + "<title>bridge</title><body><script>"
            + helpers + "\n(async () => {\n" + script + "\n})().catch((e) => report('failure', "
            "String(e) + ' ' + e.stack));</script></body>")


def refused(command):
    return {"err": f"Command {command} not allowed by ACL"}


class OtherPortServer:
    """Serves one page on another loopback port: a different origin."""

    def __init__(self, html):
        body = html.encode()

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class BridgeTestCase(ShellTestCase):
    def open(self, script, head="", forge=False, **shell_options):
        self.server.page("/", page(script, head, forge))
        return self.start_shell(**shell_options)

    def report(self, name):
        failures = self.server.reports_named("failure")
        if failures:
            self.fail(f"page script failed: {failures[0]}")
        try:
            return self.server.report(name, timeout=20)
        except AssertionError:
            self.fail(f"no report {name}; page failures: {self.server.reports_named('failure')}")


class ProductShellTest(BridgeTestCase):
    """What every page of the product shell meets under the empty grant."""

    def test_family_commands_are_refused_before_any_family_runs(self):
        commands = [
            "plugin:window|set_title", "plugin:window|minimize", "plugin:window|set_size",
            "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
            "plugin:app|version", "plugin:app|default_window_icon", "plugin:tray|new",
            "plugin:event|listen", "plugin:event|emit", "plugin:webview|print",
            "plugin:webview|set_webview_zoom", "plugin:path|join", "plugin:menu|new",
            "plugin:image|new", "plugin:resources|close", "plugin:nosuch|x", "plugin:window",
            "plugin:", "plugin:window|set_title|more",
        ]
        shell = self.open("""
            const out = {};
            for (const cmd of %s) out[cmd] = await invoke(cmd, {title: 'changed', width: 10});
            report('refusals', out);""" % json.dumps(commands))
        window = shell.window_id(self.display)
        self.assertEqual(self.report("refusals"), {c: refused(c) for c in commands})
        # set_title, minimize and set_size did not reach the window.
        self.assertEqual(self.x("xdotool", "getwindowname", window).strip(), "velmar")
        self.assertIn("Map State: IsViewable", self.x("xwininfo", "-id", window))

    def test_application_commands_depend_on_the_origin(self):
        other_port = OtherPortServer(page("""
            await report('other-port', await invoke('greet'));
            location.href = 'http://localhost:%d/other-host';""" % PORT))
        self.addCleanup(other_port.stop)
        self.server.page("/other-host", page("report('other-host', await invoke('greet'));"))
        self.open("""
            const out = {};
            for (const cmd of ['greet', 'plugin', 'Plugin:window|set_title'])
              out[cmd] = await invoke(cmd);
            await report('hosted', out);
            location.href = 'http://127.0.0.1:%d/';""" % other_port.port)
        self.assertEqual(self.report("hosted"), {
            "greet": {"err": "Command greet not found"},
            "plugin": {"err": "Command plugin not found"},
            "Plugin:window|set_title": {"err": "Command Plugin:window|set_title not found"},
        })
        self.assertEqual(self.report("other-port"), refused("greet"))
        self.assertEqual(self.report("other-host"), refused("greet"))

    def test_a_wrong_invoke_key_gets_no_reply(self):
        shell = self.open("""
            const post = (key, callback) => window.ipc.postMessage(JSON.stringify(
              {cmd: 'greet', callback, error: callback, payload: {}, __DESKHOST_INVOKE_KEY__: key}));
            let wrongCalled = false;
            post('WRONG-KEY-0123456789', internals.transformCallback(() => { wrongCalled = true; }));
            const control = settle(new Promise((resolve) => post(KEY, internals.transformCallback(resolve))));
            const out = {
              right: await settle(forge('greet')),
              wrong: await settle(forge('greet', {headers: {'Deskhost-Invoke-Key': 'WRONG-KEY-0123456789'}}), 1500),
              prefix: await settle(forge('greet', {headers: {'Deskhost-Invoke-Key': KEY.slice(0, 19)}}), 1500),
              control: await control,
            };
            out.wrongCalled = wrongCalled;
            report('keys', out);""", forge=True, env=FIXED_KEY)
        out = self.report("keys")
        self.assertEqual(out["right"]["ok"]["body"], '"Command greet not found"')
        self.assertEqual(out["control"], {"ok": "Command greet not found"})
        self.assertEqual(out["wrong"], {"pending": True})
        self.assertEqual(out["prefix"], {"pending": True})
        self.assertFalse(out["wrongCalled"])
        lines = [line for line in shell.error_output().splitlines() if "invoke key" in line]
        self.assertEqual(len(lines), 3, shell.error_output())
        for line in lines:
            self.assertNotIn(KEY, line)
            self.assertNotIn(KEY[:10], line)
            self.assertNotIn("WRONG-KEY", line)

    def test_malformed_scheme_requests(self):
        cases = {
            "text/plain": ("greet", {"headers": {"Content-Type": "text/plain"}}),
            "GET": ("greet", {"method": "GET"}),
            "OPTIONS": ("greet", {"method": "OPTIONS"}),
            "no key": ("greet", {"drop": ["Deskhost-Invoke-Key"]}),
            "bad callback": ("greet", {"headers": {"Deskhost-Callback": "abc"}}),
            "bad JSON": ("greet", {"body": "{"}),
            # An empty JSON body reaches the command (as {}).
            "empty JSON body": ("plugin:__DESKHOST_CHANNEL__|fetch", {"body": ""}),
            "unknown data id": ("plugin:__DESKHOST_CHANNEL__|fetch",
                                {"headers": {"Deskhost-Channel-Id": "5"}}),
        }
        self.open("""
            const out = {};
            for (const [name, [command, change]] of Object.entries(%s))
              out[name] = await settle(forge(command, change));
            // A sandboxed frame's requests carry the Origin "null".
            const frame = document.createElement('iframe');
            frame.sandbox = 'allow-scripts';
            frame.srcdoc = '<script>' + forge.toString() + 'const KEY = ' + JSON.stringify(KEY) +
              '; forge("greet").then((r) => parent.postMessage(r, "*"), (e) => parent.postMessage(String(e), "*"));<' + '/script>';
            out.sandboxed = await settle(new Promise((resolve) => {
              addEventListener('message', (e) => resolve(e.data));
              document.body.append(frame);
            }));
            report('malformed', out);""" % json.dumps(cases), forge=True, env=FIXED_KEY)
        out = {name: value.get("ok", value) for name, value in self.report("malformed").items()}

        # The page reads every reply across origins, so each carried the CORS headers.
        def text(status, body):
            return {"status": status, "body": body, "type": "text/plain", "response": None}

        def error(body):
            return {"status": 200, "body": json.dumps(body), "type": "application/json",
                    "response": "error"}

        self.assertEqual(out["text/plain"], text(500, "content type text/plain is not implemented"))
        self.assertEqual(out["GET"], text(405, "only POST and OPTIONS are allowed"))
        self.assertEqual(out["OPTIONS"], {"status": 200, "body": "", "type": None, "response": None})
        self.assertEqual(out["no key"], text(500, "missing Deskhost-Invoke-Key header"))
        self.assertEqual(out["bad callback"],
                         text(500, "Deskhost callback header value must be a numeric string"))
        self.assertEqual(out["bad JSON"]["status"], 500)
        self.assertIn("parse error", out["bad JSON"]["body"])
        self.assertEqual(out["empty JSON body"], error("missing channel id header"))
        self.assertEqual(out["unknown data id"], error("data not found"))
        self.assertEqual(out["sandboxed"], text(500, "Origin header is not a valid URL"))

    def test_channel_fetch_texts_through_the_bridge(self):
        self.open("""
            report('fetch', {
              bare: await invoke('plugin:__DESKHOST_CHANNEL__|fetch'),
              nonNumeric: await invoke('plugin:__DESKHOST_CHANNEL__|fetch', null,
                                       {headers: {'Deskhost-Channel-Id': 'x'}}),
              withId: await invoke('plugin:__DESKHOST_CHANNEL__|fetch', null,
                                   {headers: {'Deskhost-Channel-Id': '0'}}),
            });""")
        self.assertEqual(self.report("fetch"), {
            "bare": {"err": "missing channel id header"},
            "nonNumeric": {"err": "missing channel id header"},
            "withId": {"err": "data not found"},
        })

    def test_failed_scheme_switches_the_page_to_the_message_channel(self):
        self.open("""
            const blocked = [];
            document.addEventListener('securitypolicyviolation', (e) => blocked.push(e.blockedURI));
            const warnings = [];
            console.warn = (...args) => warnings.push(args.map(String).join(' '));
            const out = {first: await invoke('plugin:window|set_title', {title: 'x'})};
            // Violations are reported in the order they happen: a blocked request
            // of the test's own, last, shows that all before it are in.
            const blockedThrough = async (marker) => {
              fetch('ipc://localhost/' + marker).catch(() => {});
              for (let i = 0; i < 200 && !blocked.some((u) => u.includes(marker)); ++i) await sleep(50);
              return blocked.filter((u) => !u.includes('/marker-'));
            };
            out.blockedAfterFirst = (await blockedThrough('marker-1')).length;
            out.second = await invoke('plugin:app|version');
            out.fetch = await invoke('plugin:__DESKHOST_CHANNEL__|fetch', null,
                                     {headers: {'Deskhost-Channel-Id': '1'}});
            out.bare = await invoke('greet');
            out.blocked = await blockedThrough('marker-2');
            out.warnings = warnings.length;
            report('fallback', out);""", head=CSP_BLOCKING_IPC)
        out = self.report("fallback")
        self.assertEqual(out["first"], refused("plugin:window|set_title"))
        self.assertEqual(out["second"], refused("plugin:app|version"))
        self.assertEqual(out["fetch"], {"err": "data not found"})
        self.assertEqual(out["bare"], {"err": "Command greet not found"})
        # One scheme request failed; every later invoke went over the channel at once.
        self.assertEqual(out["blockedAfterFirst"], 1)
        self.assertEqual(len(out["blocked"]), 1)
        self.assertTrue(out["blocked"][0].startswith("ipc:"), out["blocked"])
        self.assertEqual(out["warnings"], 1)

    def test_unparsable_posted_messages_go_to_console_error(self):
        self.open("""
            const errors = [];
            console.error = (...args) => errors.push(args);
            window.ipc.postMessage('not json');
            window.ipc.postMessage(JSON.stringify({cmd: 'greet'}));
            window.ipc.postMessage(JSON.stringify({cmd: 'greet', callback: 1, error: 2,
              options: {headers: {'bad name': 'v'}}, __DESKHOST_INVOKE_KEY__: 'k'}));
            // Answered in order: once the error for this last one is in, no other
            // post has an error still to come.
            window.ipc.postMessage('last');
            for (let i = 0; i < 200 && errors.length < 4; ++i) await sleep(50);
            report('console', errors);""")
        errors = self.report("console")
        self.assertEqual(len(errors), 4, errors)
        self.assertIn("parse error", errors[3][0])
        self.assertEqual(len(errors[0]), 1)
        self.assertIn("parse error", errors[0][0])
        self.assertEqual(errors[1], ["missing field `callback`"])
        self.assertEqual(errors[2], ["invalid header `bad name` `v`"])

    def test_globals_metadata_and_descriptors(self):
        self.open("""
            const describe = (object, key) => {
              const d = Object.getOwnPropertyDescriptor(object, key);
              return d && {writable: !!d.writable, enumerable: d.enumerable,
                           configurable: d.configurable, type: typeof d.value};
            };
            const members = ['postMessage', 'metadata', '__DESKHOST_PATTERN__', 'ipc',
              'convertFileSrc', 'transformCallback', 'unregisterCallback', 'runCallback',
              'callbacks', 'invoke', 'plugins'];
            const warnings = [];
            console.warn = (...args) => warnings.push(args.join(' '));
            internals.runCallback(12345, 'late');
            let onceCalls = 0;
            const once = internals.transformCallback(() => ++onceCalls, true);
            internals.runCallback(once, 1);
            internals.runCallback(once, 2);
            internals.invoke = null;  // fixed: ignored outside strict mode
            report('globals', {
              isDeskhost: window.isDeskhost,
              window: Object.fromEntries(['isDeskhost', '__DESKHOST_INTERNALS__', 'ipc']
                                           .map((k) => [k, describe(window, k)])),
              members: Object.fromEntries(members.map((k) => [k, describe(internals, k)])),
              enumerable: Object.keys(internals),
              path: describe(internals.plugins, 'path'),
              pathValue: internals.plugins.path,
              metadata: internals.metadata,
              pattern: internals.__DESKHOST_PATTERN__,
              frozen: [Object.isFrozen(internals.__DESKHOST_PATTERN__), Object.isFrozen(internals.ipc),
                       Object.isFrozen(window.ipc)],
              callbacksIsMap: internals.callbacks instanceof Map,
              onceId: once,
              invokeKept: typeof internals.invoke,
              convert: [internals.convertFileSrc('/a b/c.txt'),
                        internals.convertFileSrc('plugin:window|set_title', 'ipc')],
              warnings,
              onceCalls, onceGone: !internals.callbacks.has(once),
            });""")
        out = self.report("globals")
        fixed = {"writable": False, "enumerable": False, "configurable": False}
        self.assertTrue(out["isDeskhost"])
        self.assertEqual(out["window"], {
            "isDeskhost": {**fixed, "type": "boolean"},
            "__DESKHOST_INTERNALS__": {**fixed, "type": "object"},
            "ipc": {**fixed, "type": "object"},
        })
        for name, described in out["members"].items():
            with self.subTest(name):
                if name == "plugins":
                    self.assertEqual(described, {"writable": True, "enumerable": True,
                                                 "configurable": True, "type": "object"})
                else:
                    self.assertEqual({k: v for k, v in described.items() if k != "type"}, fixed)
        self.assertEqual(out["enumerable"], ["plugins"])
        self.assertEqual(out["path"], {**fixed, "type": "object"})
        self.assertEqual(out["pathValue"], {"sep": "/", "delimiter": ":"})
        self.assertEqual(out["metadata"], {"currentWindow": {"label": "main"},
                                           "currentWebview": {"label": "main"}})
        self.assertEqual(out["pattern"], {"pattern": "brownfield"})
        self.assertEqual(out["frozen"], [True, True, True])
        self.assertTrue(out["callbacksIsMap"])
        self.assertEqual(out["invokeKept"], "function")
        self.assertEqual(out["convert"], ["asset://localhost/%2Fa%20b%2Fc.txt",
                                          "ipc://localhost/plugin%3Awindow%7Cset_title"])
        # Unknown ids only warn: one never registered, one already used once.
        self.assertEqual(len(out["warnings"]), 2, out["warnings"])
        self.assertIn("12345", out["warnings"][0])
        self.assertIn(str(out["onceId"]), out["warnings"][1])
        self.assertEqual(out["onceCalls"], 1)
        self.assertTrue(out["onceGone"])

    def test_the_invoke_key_is_not_exposed(self):
        # Hooks a page could set: none of them may ever see the key, on the
        # scheme path (blocked here by the policy) or on the channel path after it.
        shell = self.open("""
            const seen = [];
            const stringify = JSON.stringify;
            let inHook = false;  // the hooks' own work must not run the hooks again
            const note = (where, value) => {
              if (inHook) return;
              inHook = true;
              try { seen.push(where + ' ' + stringify(value)); } finally { inHook = false; }
            };
            const fetchBefore = window.fetch;
            window.fetch = function (...args) { note('fetch', [String(args[0]), Object.entries(args[1] || {})]); return fetchBefore.apply(this, args); };
            for (const method of ['set', 'append']) {
              const original = Headers.prototype[method];
              Headers.prototype[method] = function (...args) { note('Headers', args); return original.apply(this, args); };
            }
            JSON.stringify = function (...args) { const text = stringify.apply(this, args); note('stringify', text); return text; };
            Object.defineProperty(Object.prototype, 'toJSON', {configurable: true, value: function () {
              note('toJSON', Object.entries(this)); return this; }});
            for (const key of ['signal', 'mode', 'credentials', Symbol.iterator]) {
              Object.defineProperty(Object.prototype, key, {configurable: true,
                get() { note('getter', Object.entries(this)); return undefined; }});
            }
            const results = [await invoke('plugin:window|set_title'), await invoke('greet')];
            for (const key of ['toJSON', 'signal', 'mode', 'credentials', Symbol.iterator]) delete Object.prototype[key];
            JSON.stringify = stringify;
            const globals = Object.getOwnPropertyNames(window).map((k) => {
              try { return typeof window[k] === 'string' ? window[k] : ''; } catch (e) { return ''; }
            });
            const members = Object.getOwnPropertyNames(internals).map((k) =>
              typeof internals[k] === 'function' ? internals[k].toString() : stringify(internals[k]));
            report('exposure', {results, seen, globals, members,
                                dom: document.documentElement.outerHTML});""",
                          head=CSP_BLOCKING_IPC, env=FIXED_KEY)
        out = self.report("exposure")
        self.assertEqual(out["results"], [refused("plugin:window|set_title"),
                                          {"err": "Command greet not found"}])
        # The hooks ran (the page's own calls went through them) …
        self.assertTrue(any(s.startswith("toJSON") for s in out["seen"]), out["seen"])
        # … and nothing anywhere shows the key.
        self.assertNotIn(KEY, json.dumps(out))
        self.assertNotIn(json.dumps(KEY)[1:-1], json.dumps(out))
        self.assertEqual(shell.process.poll(), None)

    def test_frames_have_none_of_the_globals(self):
        frame = page("""
            report('frame-' + location.host, ['isDeskhost', '__DESKHOST_INTERNALS__', 'ipc']
              .map((k) => typeof window[k]));""")
        self.server.page("/frame", frame)
        self.open("""
            for (const src of ['/frame', 'http://localhost:%d/frame']) {
              const f = document.createElement('iframe');
              f.src = src;
              document.body.append(f);
            }
            report('main', ['isDeskhost', '__DESKHOST_INTERNALS__', 'ipc'].map((k) => typeof window[k]));
            """ % PORT)
        self.assertEqual(self.report("main"), ["boolean", "object", "object"])
        self.assertEqual(self.report(f"frame-127.0.0.1:{PORT}"), ["undefined"] * 3)
        self.assertEqual(self.report(f"frame-localhost:{PORT}"), ["undefined"] * 3)

    def test_local_content_scheme_answers_from_the_empty_table(self):
        script = """
            const out = {};
            for (const address of ['deskhost://localhost/', 'deskhost://localhost',
                                   'deskhost://localhost/app/page?x=1#top', 'deskhost://other/x']) {
              out[address] = await fetch(address).then(
                async (r) => [r.status, r.headers.get('Content-Type'), await r.text()],
                (e) => String(e));
            }
            await report(location.host, out);"""
        self.server.page("/other-host", page(script))
        self.open(script + "location.href = 'http://localhost:%d/other-host';" % PORT)
        self.assertEqual(self.report(f"127.0.0.1:{PORT}"), {
            "deskhost://localhost/": [500, "text/plain", "asset not found: index.html"],
            "deskhost://localhost": [500, "text/plain", "asset not found: index.html"],
            "deskhost://localhost/app/page?x=1#top": [500, "text/plain",
                                                      "asset not found: app/page"],
            "deskhost://other/x": [500, "text/plain", "asset not found: index.html"],
        })
        # The replies allow only the window's origin, so another origin cannot read them.
        for outcome in self.report(f"localhost:{PORT}").values():
            self.assertTrue(str(outcome).startswith("TypeError"), outcome)


class BridgeHostTest(BridgeTestCase):
    """The same bridge with a granted `test` family whose commands answer."""

    def open_host(self, script, head="", forge=False, **options):
        return self.open(script, head, forge, binary=HOST,
                         args=(ORIGIN + "/", "--log-invokes"), **options)

    def test_payload_encoding_over_the_scheme(self):
        self.open_host("""
            const bytes = new Uint8Array([1, 2, 255]);
            report('encoded', {
              json: await invoke('plugin:test|echo', {
                map: new Map([['a', 1]]), bytes, buffer: bytes.buffer,
                custom: {__DESKHOST_TO_IPC_KEY__: () => 'converted', other: 1},
                nested: [new Map([['b', new Uint8Array([3])]])], text: 'é\\u2028"\\''}),
              defaultPayload: await invoke('plugin:test|echo'),
              buffer: await invoke('plugin:test|echo', bytes.buffer),
              typed: await invoke('plugin:test|echo', bytes),
              view: await invoke('plugin:test|echo', new DataView(bytes.buffer, 1)),
              array: await invoke('plugin:test|echo', [1, 2, 3]),
              emptyBody: (await settle(forge('plugin:test|echo', {body: ''}))).ok.body,
            });""", forge=True, env=FIXED_KEY)
        self.assertEqual(self.report("encoded"), {
            "json": {"ok": {"map": {"a": 1}, "bytes": [1, 2, 255], "buffer": [1, 2, 255],
                            "custom": "converted", "nested": [{"b": [3]}],
                            "text": "é\u2028\"'"}},
            "defaultPayload": {"ok": {}},
            "buffer": {"ok": {"bytes": [1, 2, 255]}},
            "typed": {"ok": {"bytes": [1, 2, 255]}},
            "view": {"ok": {"bytes": [2, 255]}},
            # An array goes as it is: the fetch body is its text.
            "array": {"ok": {"bytes": list(b"1,2,3")}},
            "emptyBody": "{}",
        })

    def test_message_channel_replies_and_the_json_parse_boundary(self):
        self.open_host("""
            await invoke('plugin:test|sized', {size: 4});  // fails over to the channel
            const parsed = [];
            const parse = JSON.parse;
            JSON.parse = function (text, ...rest) { parsed.push(text.length); return parse.call(this, text, ...rest); };
            const size = (r) => r.ok ? JSON.stringify(r.ok).length : r;
            const out = {};
            out.at = size(await invoke('plugin:test|sized', {size: 10240}));
            out.atParsed = parsed.splice(0);
            out.over = size(await invoke('plugin:test|sized', {size: 10241}));
            out.overParsed = parsed.splice(0);
            out.bytes = await invoke('plugin:test|echo', new Uint8Array([5, 6]));
            out.map = await invoke('plugin:test|echo', {m: new Map([['k', new Uint8Array([7])]])});
            out.refused = await invoke('plugin:window|set_title');
            report('channel-replies', out);""", head=CSP_BLOCKING_IPC)
        self.assertEqual(self.report("channel-replies"), {
            "at": 10240, "atParsed": [],
            "over": 10241, "overParsed": [10241],
            # Byte payloads travel as arrays of numbers on this path.
            "bytes": {"ok": [5, 6]},
            "map": {"ok": {"m": {"k": [7]}}},
            "refused": refused("plugin:window|set_title"),
        })

    def test_channel_messages_inline_below_the_thresholds_queued_from_them(self):
        shell = self.open_host("""
            const messages = [];
            const id = internals.transformCallback((m) => messages.push(m.end
              ? {end: true, index: m.index}
              : m.message instanceof ArrayBuffer
                ? {index: m.index, bytes: m.message.byteLength, first: new Uint8Array(m.message)[0]}
                : {index: m.index, json: JSON.stringify(m.message).length}));
            const reply = await invoke('plugin:test|stream',
              {channel: '__CHANNEL__:' + id, json: [8191, 8192], bytes: [1023, 1024]});
            for (let i = 0; i < 100 && messages.length < 5; ++i) await sleep(50);
            messages.sort((a, b) => a.index - b.index || (a.end ? 1 : -1));
            report('channel', {reply, messages,
              invalid: await invoke('plugin:test|stream', {channel: 5})});""")
        out = self.report("channel")
        self.assertEqual(out["reply"], {"ok": None})
        self.assertEqual(out["messages"], [
            {"index": 0, "json": 8191}, {"index": 1, "json": 8192},
            {"index": 2, "bytes": 1023, "first": 7}, {"index": 3, "bytes": 1024, "first": 7},
            {"end": True, "index": 4},
        ])
        self.assertEqual(out["invalid"], {"err": "invalid args `channel` for command `stream`: "
                                                 "invalid channel value `5`, expected a string "
                                                 "in the `__CHANNEL__:ID` format"})
        # Only the two bodies at the thresholds were fetched from the queue.
        shell.stdout.flush()
        with open(shell.stdout.name) as log:
            fetches = [line for line in log
                       if "plugin%3A__DESKHOST_CHANNEL__%7Cfetch" in line]
        self.assertEqual(len(fetches), 2, fetches)


if __name__ == "__main__":
    unittest.main()
