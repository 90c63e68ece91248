"""End-to-end harness: Xvfb, a loopback page server that records requests and
collects what test pages report, and the real shell binary as a process.

Every wait is bounded and every process a test starts is ended by the test."""

import contextlib
import glob
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer



def free_port():
    """A loopback port no one listens on now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# Each test module serves its pages on a port of its own and tells the shell
# (the e2e build reads VELMAR_E2E_APP_URL), so modules run side by side.
PORT = int(os.environ.get("VELMAR_E2E_PORT") or free_port())
ORIGIN = f"http://127.0.0.1:{PORT}"
BIN = os.environ.get("VELMAR_E2E_BIN", "")
HERE = os.path.dirname(os.path.abspath(__file__))
WEB_PROCESS = "WebKitWebProces"  # a web process's name; procfs keeps 15 characters


def menu_bar(tree):
    """{title: [(item, showing)]} of the menu bar in an accessibility tree."""
    tree = tree or []
    bar = next((depth for depth, role, _, _ in tree if role == "menu bar"), None)
    found, current, inside = {}, None, False
    for depth, role, name, showing in tree if bar is not None else []:
        if depth <= bar:
            inside = role == "menu bar"
        elif inside and depth == bar + 1:
            current = name
            found[current] = []
        elif inside and depth == bar + 2:
            found[current].append(("---" if role == "separator" else name, showing))
    return found


def wait_until(predicate, timeout=15.0, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a true value; fails after `timeout`.
    `what` may be a function, asked on failure for the state it describes."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            described = what() if callable(what) else what
            raise AssertionError(f"timed out after {timeout:.0f}s waiting for {described}")
        time.sleep(interval)


def never(predicate, within=1.0, interval=0.05, what="condition"):
    """Fails as soon as `predicate` returns a true value during `within`
    seconds: the check for something that must not follow an action."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            raise AssertionError(f"{what}: {value!r}")
        time.sleep(interval)


class Xvfb:
    """A private X server; DISPLAY for the processes a test starts."""

    def __init__(self, size="1600x1000x24"):
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets when its last client leaves, and
        # refuses connections meanwhile; between two tests' shells that is a race.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # Xvfb writes the number and then a newline once it accepts clients;
        # closing the pipe early makes that second write fatal for it.
        text = b""
        deadline = time.monotonic() + 15
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                self.process.kill()
                raise RuntimeError("Xvfb did not start")
            text += chunk
        os.close(read_end)
        self.display = ":" + text.decode().strip()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class PageServer:
    """Serves test pages on the loopback port the e2e build loads, records every
    request, and collects what pages POST to /report/<name>."""

    def __init__(self):
        self.pages = {}      # path -> (status, headers dict, body bytes)
        self.requests = []   # (method, path, headers dict)
        self.reports = {}    # name -> list of decoded JSON values
        self.lock = threading.Condition()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _record(self):
                with server.lock:
                    server.requests.append((self.command, self.path, dict(self.headers)))
                    server.lock.notify_all()

            def do_GET(self):
                self._record()
                path = self.path.split("?", 1)[0]
                page = server.pages.get(path)
                if page is None:
                    self._send(404, {"Content-Type": "text/plain"}, b"not found")
                elif callable(page):
                    page(self)  # a test's own answer: slow, cut short…
                else:
                    self._send(*page)

            def do_POST(self):
                self._record()
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if self.path.startswith("/report/"):
                    name = self.path[len("/report/"):]
                    try:
                        value = json.loads(body or b"null")
                    except ValueError:
                        value = body.decode("utf-8", "replace")
                    with server.lock:
                        server.reports.setdefault(name, []).append(value)
                        server.lock.notify_all()
                self._send(204, {}, b"")

            def _send(self, status, headers, body):
                self.send_response(status)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        class Server(ThreadingHTTPServer):
            allow_reuse_address = True

            def handle_error(self, request, client_address):
                pass  # a page that goes away mid-request is no test failure

        self.httpd = Server(("127.0.0.1", PORT), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def page(self, path, html, status=200, headers=None):
        all_headers = {"Content-Type": "text/html; charset=utf-8"}
        all_headers.update(headers or {})
        self.pages[path] = (status, all_headers, html.encode() if isinstance(html, str) else html)

    def file(self, path, body, headers):
        self.pages[path] = (200, headers, body)

    def handler(self, path, answer):
        """`answer(request_handler)` writes the whole response itself."""
        self.pages[path] = answer

    def report(self, name, timeout=15.0, count=1):
        """The `count`-th value a page reported under `name`."""
        with self.lock:
            ok = self.lock.wait_for(lambda: len(self.reports.get(name, [])) >= count, timeout)
            if not ok:
                raise AssertionError(f"no report '{name}' (#{count}) within {timeout:.0f}s; "
                                     f"have {sorted(self.reports)}")
            return self.reports[name][count - 1]

    def reports_named(self, name):
        with self.lock:
            return list(self.reports.get(name, []))

    def requests_to(self, path):
        with self.lock:
            return [r for r in self.requests if r[1].split("?", 1)[0] == path]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def report_script(name, expression):
    """JavaScript that POSTs the JSON value of `expression` to /report/<name>."""
    return f"fetch('/report/{name}', {{method: 'POST', body: JSON.stringify({expression})}})"


# A test page's script that the test drives by serving /step/1, /step/2 … as
# scripts the page runs in order, one a tenth of a second at the most;
# `report(name, value)` posts to /report/<name>, a step that throws reports
# "step-error".
STEP_DRIVER = """const report = (name, value) => fetch('/report/' + name, {method: 'POST', body: JSON.stringify(value)});
(async () => {
  for (let step = 1; ; ) {
    const response = await fetch('/step/' + step);
    if (response.ok) {
      step += 1;
      try { (0, eval)(await response.text()); } catch (error) { report('step-error', String(error)); }
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
})();
"""


# A test page's script for ShellTestCase.click_on: it reports where the
# pointer moves and what takes the focus, naming an element by its id or its
# tag name.
POINTER_REPORTS = ("addEventListener('mousemove', (event) => " + report_script(
    "pointer", "{x: event.clientX, y: event.clientY, "
               "element: event.target.id || event.target.nodeName}") + ");\n"
    "addEventListener('focusin', (event) => "
    + report_script("focus", "event.target.id || event.target.nodeName") + ");\n")


def attachment(name):
    """Response headers that make the web view download the body as `name`."""
    return {"Content-Type": "application/octet-stream",
            "Content-Disposition": "attachment; filename*=UTF-8''" + urllib.parse.quote(name)}


def cut_short_download(name):
    """A page-server handler that starts a 1 MB download of `name`, sends
    1000 bytes of it and drops the connection."""
    def handler(request):
        request.send_response(200)
        for key, value in attachment(name).items():
            request.send_header(key, value)
        request.send_header("Content-Length", "1000000")
        request.end_headers()
        request.wfile.write(b"x" * 1000)
        request.wfile.flush()
        request.close_connection = True
        request.connection.shutdown(2)
    return handler


def painted_script(name):
    """JavaScript that reports `name` once the page has been laid out and drawn
    (a second animation frame), so input aimed at its elements finds them."""
    return ("requestAnimationFrame(() => requestAnimationFrame(() => "
            + report_script(name, "1") + "))")


class ShellProcess:
    """The shell binary under a private HOME and XDG folders. In `env`, a value
    of None removes that variable."""

    def __init__(self, display, home=None, binary=None, env=None, downloads=True, args=()):
        self.home = home or tempfile.mkdtemp(prefix="velmar-e2e-home-")
        self.downloads = os.path.join(self.home, "Downloads")
        config = os.path.join(self.home, ".config")
        os.makedirs(config, exist_ok=True)
        if downloads:  # True, or "named" for a Downloads folder named but not made
            if downloads != "named":
                os.makedirs(self.downloads, exist_ok=True)
            with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
                dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.workdir = os.path.join(self.home, "work")
        os.makedirs(self.workdir, exist_ok=True)
        environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": config,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.home,
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "LANG": "C.UTF-8",
            "VELMAR_E2E_APP_URL": ORIGIN + "/",
        }
        for name in ("ASAN_OPTIONS", "G_MESSAGES_DEBUG"):  # G_MESSAGES_DEBUG=velmar: debug lines
            if name in os.environ:
                environment[name] = os.environ[name]
        if display:
            environment["DISPLAY"] = display
        environment.update(env or {})
        # A test's None removes a variable set above (NO_AT_BRIDGE for AT-SPI).
        environment = {k: v for k, v in environment.items() if v is not None}
        self.stdout = open(os.path.join(self.home, "stdout.log"), "w+b")
        self.stderr = open(os.path.join(self.home, "stderr.log"), "w+b")
        self.process = subprocess.Popen([binary or BIN, *args], env=environment, cwd=self.workdir,
                                        stdin=subprocess.DEVNULL, stdout=self.stdout,
                                        stderr=self.stderr, start_new_session=True)

    @property
    def pid(self):
        return self.process.pid

    def wait(self, timeout=20.0):
        """The exit status; fails the test if the process does not end in time."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            # Where it waits, its children and the log's end: a hang seen only
            # on a loaded CI machine must say where it was.
            where = self.stacks()
            self.kill()
            tail = self.error_output()[-2000:]
            raise AssertionError(f"shell did not exit within {timeout:.0f}s; it logged:\n{tail}\n"
                                 f"{where}")

    def stacks(self):
        """The shell's child processes and each of its threads' stack."""
        children = subprocess.run(["ps", "-o", "pid,stat,etime,args", "--ppid", str(self.pid)],
                                  capture_output=True, text=True).stdout
        if not shutil.which("gdb"):
            return f"its children:\n{children}"
        try:
            threads = subprocess.run(
                ["gdb", "-p", str(self.pid), "-batch", "-nx", "-ex", "set pagination off",
                 "-ex", "thread apply all bt 15"],
                capture_output=True, text=True, timeout=60).stdout
        except subprocess.TimeoutExpired:
            threads = "(gdb did not answer)"
        frames = "\n".join(line for line in threads.splitlines()
                           if line.startswith(("Thread ", "#")))
        return f"its children:\n{children}its threads:\n{frames[-6000:]}"

    def describe(self):
        """Whether it runs, and the end of its log."""
        state = "running" if self.process.poll() is None else f"exited with {self.process.returncode}"
        return f"\nshell {self.pid} ({state}) logged:\n{self.error_output()[-3000:]}\n"

    def error_output(self):
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", "replace")

    def kill(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(10)

    def window_id(self, display, timeout=20.0):
        """The X id of the shell's main window (titled velmar)."""
        def find():
            result = subprocess.run(
                ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid), "--name", "^velmar$"],
                env={**os.environ, "DISPLAY": display}, capture_output=True, text=True)
            ids = result.stdout.split()
            return ids[0] if ids else None
        try:
            return wait_until(find, timeout, 0.1, "the main window")
        except AssertionError as error:
            state = "running" if self.process.poll() is None else f"exited with {self.process.returncode}"
            raise AssertionError(f"{error}; the shell is {state}; its log:\n{self.error_output()}") from None

    def descendants(self, comm):
        """Pids of this process's descendants whose procfs comm is `comm`: the
        web processes sit below the sandbox helper, not right below the shell."""
        parents, names = {}, {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read()
                with open(f"/proc/{entry}/comm") as name:
                    names[int(entry)] = name.read().strip()
            except OSError:
                continue
            parents[int(entry)] = int(fields.rsplit(")", 1)[1].split()[1])
        found = []
        for pid, command in names.items():
            ancestor = parents.get(pid)
            while ancestor and ancestor != self.pid:
                ancestor = parents.get(ancestor)
            if ancestor == self.pid and command == comm:
                found.append(pid)
        return found

    def cleanup(self):
        self.kill()
        self.stdout.close()
        self.stderr.close()
        shutil.rmtree(self.home, ignore_errors=True)


def x(display, *args):
    """Runs an X client (xdotool, xwininfo, xprop…) on `display`; its output."""
    result = subprocess.run(list(args), env={**os.environ, "DISPLAY": display},
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {result.stderr.strip()}")
    return result.stdout


def geometry(display, window):
    """(x, y, width, height) of a window from xwininfo."""
    info = x(display, "xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


class ShellTestCase(unittest.TestCase):
    """One X server and page server per test class; a fresh shell per test."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb()
        cls.display = cls.xvfb.display
        cls.server = PageServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.xvfb.stop()

    def setUp(self):
        self.server.pages.clear()
        self.server.requests.clear()
        self.server.reports.clear()
        self.shells = []

    def describe_shells(self, shells=None):
        """The end of the log of each shell not yet cleaned up."""
        return "".join(shell.describe() for shell in (self.shells if shells is None else shells)
                       if not shell.stderr.closed)

    @contextlib.contextmanager
    def subTest(self, *args, **params):
        # A failed case's shells end with it, once they have told what they
        # logged: one left running would take the next case's launch as its own.
        started = len(self.shells)
        with super().subTest(*args, **params):
            try:
                yield
            except Exception:
                sys.stderr.write(self.describe_shells(self.shells[started:]))
                for shell in self.shells[started:]:
                    shell.cleanup()
                raise

    def tearDown(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and not outcome.success:
            sys.stderr.write(self.describe_shells())
        for shell in self.shells:
            shell.cleanup()

    def start_shell(self, display_override="", **kwargs):
        display = self.display if display_override == "" else display_override
        shell = ShellProcess(display, **kwargs)
        self.shells.append(shell)
        return shell

    def x(self, *args):
        return x(self.display, *args)

    def click_on(self, window, corner, x, y, element, button="1", focus=False):
        """Clicks `element` (as POINTER_REPORTS names it) at (x, y) of its page,
        whose top-left corner is at `corner` in `window`, once the page has
        seen the pointer there: WebKit places a press that follows a jump at
        once where the pointer was before. The pointer comes from a pixel to
        the left, so that the page sees it move even if it was there already.
        With `focus`, returns once the element has the focus, so that the keys
        typed next go to it."""
        seen = len(self.server.reports_named("pointer"))
        for left in (x - 1, x):
            self.x("xdotool", "mousemove", "--window", window, str(corner[0] + left),
                   str(corner[1] + y))
        arrived = lambda: any(r["element"] == element and r["y"] == y and r["x"] in (x - 1, x)
                              for r in self.server.reports_named("pointer")[seen:])
        wait_until(arrived, 15, 0.05,
                   lambda: f"the page to see the pointer over {element} at {x},{y}; it saw "
                           f"{self.server.reports_named('pointer')[seen:]}")
        focused = self.server.reports_named("focus")
        self.x("xdotool", "click", button)
        if focus and focused[-1:] != [element]:
            wait_until(lambda: element in self.server.reports_named("focus")[len(focused):], 15,
                       0.05, lambda: f"{element} to take the focus; it went to "
                                     f"{self.server.reports_named('focus')[len(focused):]}")

    def session_bus(self, env=None):
        """A private session bus for this test, as dbus-run-session gives one;
        the environment that points a process at it. Services the bus starts
        (dconf among them) get `env` over this process's environment."""
        folder = tempfile.mkdtemp(prefix="velmar-bus-")
        self.addCleanup(shutil.rmtree, folder, True)
        address = f"unix:path={folder}/bus"
        daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={address}",
             "--print-address=1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            env={**os.environ, **(env or {})})
        daemon.stdout.readline()  # printed once the bus accepts connections
        self.addCleanup(daemon.stdout.close)
        self.addCleanup(daemon.wait, 10)
        self.addCleanup(daemon.terminate)
        return {"DBUS_SESSION_BUS_ADDRESS": address}

    def system_theme(self, name):
        """Makes `name` the display's GTK theme (see xsettings)."""
        self.xsettings(f'Net/ThemeName "{name}"')

    def xsettings(self, settings_text):
        """Makes `settings_text` (xsettingsd's lines) the display's settings
        through an XSETTINGS manager (xsettingsd), started on the first call;
        GTK programs hear each change."""
        if not hasattr(self, "_xsettings"):
            self._xsettings_config = os.path.join(tempfile.mkdtemp(prefix="velmar-xsettings-"),
                                                  "xsettingsd.conf")
            self.addCleanup(shutil.rmtree, os.path.dirname(self._xsettings_config), True)
        with open(self._xsettings_config, "w") as settings:
            settings.write(settings_text + "\n")
        if hasattr(self, "_xsettings"):
            self._xsettings.send_signal(signal.SIGHUP)  # re-reads and announces the change
            return
        self._xsettings = subprocess.Popen(["xsettingsd", "-c", self._xsettings_config],
                                           env={**os.environ, "DISPLAY": self.display},
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self._xsettings.wait, 10)
        self.addCleanup(self._xsettings.kill)
        wait_until(lambda: self.x(os.environ["VELMAR_E2E_XTOOL"], "owner", "_XSETTINGS_S0").strip()
                   != "0x0", what="the XSETTINGS manager")

    def accessibility_bus(self):
        """A private session bus with an accessibility bus (AT-SPI) beside it;
        the environment that makes a shell expose its widgets there."""
        runtime = tempfile.mkdtemp(prefix="velmar-a11y-")
        self.addCleanup(shutil.rmtree, runtime, True)
        # The accessibility bus's socket goes into these folders; services the
        # session bus starts get them too, never the account's shared ones.
        private = {"XDG_RUNTIME_DIR": runtime, "XDG_CACHE_HOME": runtime}
        env = self.session_bus(private)
        launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            env={**os.environ, **env, **private, "DISPLAY": self.display},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(launcher.wait, 10)
        self.addCleanup(launcher.terminate)

        def session_call(*args):
            result = subprocess.run(["dbus-send", "--session", "--print-reply=literal", *args],
                                    env={**os.environ, **env}, capture_output=True, text=True)
            return result.stdout.strip() if result.returncode == 0 else None
        # Asked before this launcher owns its name, the bus would start another
        # one (an activatable service) and hand out that one's address.
        wait_until(lambda: session_call(
            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus") == "boolean true",
            15, 0.1, "the accessibility bus launcher")
        address = wait_until(lambda: session_call("--dest=org.a11y.Bus", "/org/a11y/bus",
                                                  "org.a11y.Bus.GetAddress"),
                             15, 0.1, "the accessibility bus")
        if runtime not in address:
            raise AssertionError(f"the accessibility bus is not this test's own: {address}")
        # The registry starts on the first call that names it: start it now and
        # wait for it, so neither the shell nor a reader meets it half started.
        registry = subprocess.run(
            ["dbus-send", f"--bus={address}", "--print-reply", "--reply-timeout=60000",
             "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
             "org.freedesktop.DBus.Peer.Ping"], capture_output=True, text=True, timeout=90)
        if registry.returncode != 0:
            raise AssertionError(f"the accessibility registry did not start: {registry.stderr}")
        self.a11y_env = env
        return {**env, "NO_AT_BRIDGE": None}

    def accessible_tree(self, shell, *options):
        """[depth, role, name, showing] for each node of the shell's
        accessibility tree (its page's content only with `--page`), or None while the
        shell has not registered. Needs accessibility_bus(). `options` go to
        tools/a11y_tree.py (`--page`, `--states`; `--press NAME` gives true or false)."""
        result = subprocess.run(
            # Debian's Python: the one python3-pyatspi installs into.
            ["/usr/bin/python3", os.path.join(HERE, "tools", "a11y_tree.py"), str(shell.pid),
             *options],
            env={**os.environ, **self.a11y_env, "DISPLAY": self.display},
            capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise AssertionError(f"reading the accessibility tree failed: {result.stderr}")
        return json.loads(result.stdout)

    def hangul_input(self):
        """A real IBus daemon of this test's own running its Hangul engine in
        Hangul mode; the environment that makes a shell type through it."""
        home = tempfile.mkdtemp(prefix="velmar-ibus-")
        self.addCleanup(shutil.rmtree, home, True)
        config = os.path.join(home, ".config")
        os.makedirs(config)
        # dconf, IBus and the Hangul engine keep their settings in this home.
        private = {"HOME": home, "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": home,
                   "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                   "XDG_DATA_HOME": os.path.join(home, ".local", "share")}
        env = {**os.environ, **private, **self.session_bus(private), "DISPLAY": self.display}

        def run(*args):
            return subprocess.run(args, env=env, capture_output=True, text=True, timeout=30)

        def hangul_setting(*args):
            return run("gsettings", args[0], "org.freedesktop.ibus.engine.hangul",
                       *args[1:]).stdout.strip()

        def engine_on():
            return (run("ibus", "engine", "hangul").returncode == 0
                    and run("ibus", "engine").stdout.strip() == "hangul")

        def find_one(pattern, what):
            found = glob.glob(pattern)
            if not found:
                raise AssertionError(f"{what} is missing ({pattern}): run scripts/setup.sh")
            return found[0]
        # The Hangul engine starts in Latin mode unless told otherwise.
        hangul_setting("set", "initial-input-mode", "hangul")
        wait_until(lambda: hangul_setting("get", "initial-input-mode") == "'hangul'", 10, 0.1,
                   "the Hangul engine's setting to be stored")
        log = open(os.path.join(home, "ibus.log"), "w+")
        self.addCleanup(log.close)
        daemon = subprocess.Popen(["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                                   "--verbose"], env=env, stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(daemon.wait, 10)
        self.addCleanup(daemon.terminate)
        try:
            wait_until(engine_on, 30, 0.2, "IBus to run the Hangul engine")
        except AssertionError as error:
            log.seek(0)
            raise AssertionError(f"{error}; IBus said:\n{log.read()[-3000:]}") from None
        # A private module list, so GTK takes IBus for this shell only.
        modules = os.path.join(home, "immodules.cache")
        query = find_one("/usr/lib/*/libgtk-3-0/gtk-query-immodules-3.0", "GTK's module query")
        module = find_one("/usr/lib/*/gtk-3.0/3.0.0/immodules/im-ibus.so", "IBus's GTK module")
        with open(modules, "w") as out:
            subprocess.run([query, module], stdout=out, check=True)
        return {"IBUS_ADDRESS": run("ibus", "address").stdout.strip(), "GTK_IM_MODULE": "ibus",
                "GTK_IM_MODULE_FILE": modules}

    def context_menu_items(self, shell):
        """Names of the menu items on screen other than the menu bar's own
        titles: the context menu's, while it is open. Needs accessibility_bus()."""
        shown, parents = [], []  # parents: the role at each depth above a row
        for depth, role, name, showing in self.accessible_tree(shell) or []:
            del parents[depth:]
            # The menu bar's own titles (Help has no popup) are not the context menu.
            if showing and role == "menu item" and parents[-1:] != ["menu bar"]:
                shown.append(name)
            parents.append(role)
        return shown

    def drag_in(self, window, item):
        """Drags `item` (a file path or an address) from another program into
        `window` with the first button. Returns the source process, which
        prints how the drag ended."""
        source = subprocess.Popen([os.environ["VELMAR_E2E_DRAG_SOURCE"], item],
                                  env={**os.environ, "DISPLAY": self.display},
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(source.stdout.close)
        self.addCleanup(source.wait, 10)
        self.addCleanup(source.kill)
        def source_shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "velmar-drag-source"],
                                   env={**os.environ, "DISPLAY": self.display},
                                   capture_output=True, text=True).stdout.split()
            return found and "IsViewable" in self.x("xwininfo", "-id", found[0])
        wait_until(source_shown, what="the drag source's window")
        left, top, _, _ = geometry(self.display, window)
        self.x("xdotool", "mousemove", "30", "30", "mousedown", "1")
        for step in range(1, 11):
            self.x("xdotool", "mousemove", str(30 + step * (left + 400) // 10),
                   str(30 + step * (top + 300) // 10))
            time.sleep(0.05)
        self.x("xdotool", "mouseup", "1")
        return source


class WindowManagerTestCase(ShellTestCase):
    """ShellTestCase with openbox on the display: minimizing, zooming, full
    screen, raising and focus are window-manager business on X11."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Its own settings and log folders: none of the account's configuration,
        # and no log file shared with the window managers of other modules.
        cls.wm_home = tempfile.mkdtemp(prefix="velmar-wm-")
        cls.wm = subprocess.Popen(["openbox", "--sm-disable"],
                                  env={**os.environ, "DISPLAY": cls.display,
                                       "XDG_CONFIG_HOME": os.path.join(cls.wm_home, "config"),
                                       "XDG_CACHE_HOME": os.path.join(cls.wm_home, "cache")},
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                env={**os.environ, "DISPLAY": cls.display}, capture_output=True,
                text=True).stdout, 15, 0.1, "the window manager")
        except BaseException:
            # No tearDownClass follows a failed setUpClass: the page server's
            # port would stay taken for the module's next class.
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        cls.wm.wait(10)
        shutil.rmtree(cls.wm_home, ignore_errors=True)
        super().tearDownClass()
