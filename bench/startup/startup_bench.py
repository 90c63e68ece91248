"""Start-up, idle and long-use benchmark: velmar against a bare floor program
and, when installed, a Chromium app window, side by side in one run under a
private Xvfb, a loopback page server and one session bus.

Scenarios, each with the floor in the same run:
  start-up   a plain page, fresh home: exec -> navigation starts (the page
             server sees the request), -> load event, -> first visible paint;
             RSS and PSS of all processes 2 s after the load event.
  warm       a page with scripts and styles served with cache headers: its
             cold start in a fresh home, then a second launch in the same
             home (cache and storage kept): exec -> first visible paint.
  idle       the plain page loaded and nothing happening: the UI process's
             main-thread context switches (wake-ups) and CPU over a while.
  long use   one process: refused invokes, reloads, downloads; UI-process RSS
             at the end minus after the first reload, and how many invokes
             never settled (a scheme request left unfinished).
  invoke     bench/bridge/invoke_bench.py: a refused invoke against a bare
             scheme POST in one web view.
Launches are interleaved (one of each column per round, the order rotating)
so drift in the machine's load hits every column alike.

usage: startup_bench.py [--quick] [--launches N] [--idle-s S] [--build DIR]
                        [--out DIR] [--no-build] [--rendering] [--skip NAME...]

Prints one markdown table (velmar, the best floor, the ratio, the goal) and
writes startup.json (every figure, per launch and per process), startup.md
(the table) and startup.png (chart of the start-up scenario) into --out."""

import argparse
import datetime
import hashlib
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
PORT = 46180  # must match VELMAR_BENCH_PORT of the build
os.environ["VELMAR_E2E_PORT"] = str(PORT)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "bridge"))
from harness import PageServer, Xvfb  # noqa: E402

URL = f"http://127.0.0.1:{PORT}/"
COLOUR = "2a6fdb"  # the page's background: its first paint shows as this colour
SETTLE_S = 2.0     # memory is read this long after the load event
LOAD_REPORT = """<script>addEventListener('load', () => fetch('/report/load',
  {method: 'POST', body: JSON.stringify(Date.now())}));</script>"""
PAGE = """<!doctype html><html lang=en><meta charset=utf-8><title>velmar</title>
<style>html,body{margin:0;height:100%;background:#COLOUR;color:#fff;font:16px sans-serif}
main{padding:48px}</style>
<body><main><h1>velmar</h1><p>Start-up benchmark page.</p></main>
LOAD_REPORT</body></html>
""".replace("COLOUR", COLOUR).replace("LOAD_REPORT", LOAD_REPORT)

# A hosted application's shape: the colour comes from its stylesheet, so the
# first visible paint waits for it; scripts parse and run before the load event.
SUB_PAGE = """<!doctype html><html lang=en><meta charset=utf-8><title>velmar</title>
<link rel=stylesheet href=/static/app.css><link rel=stylesheet href=/static/theme.css>
<script src=/static/vendor.js defer></script><script src=/static/app.js defer></script>
<body><main><h1>velmar</h1><p>Cached sub-resources.</p><img src=/static/logo.svg alt=""></main>
LOAD_REPORT</body></html>
""".replace("LOAD_REPORT", LOAD_REPORT)


def sub_resources():
    """path -> (content type, body) of the sub-resource page's files."""
    rules = "".join(f".c{i}{{margin:{i % 7}px;padding:{i % 5}px;color:#{i * 2654435761 % 0xffffff:06x}}}\n"
                    for i in range(3000))
    functions = "".join(f"function f{i}(a){{return (a*{i}+{i % 13})^{i % 31};}}\n" for i in range(12000))
    app = "".join(f"const v{i}=f{i}({i});\n" for i in range(3000))
    return {
        "/static/app.css": ("text/css", (f"html,body{{margin:0;height:100%;background:#{COLOUR};"
                                         "color:#fff;font:16px sans-serif}main{padding:48px}\n"
                                         + rules).encode()),
        "/static/theme.css": ("text/css", rules.replace(".c", ".t").encode()),
        "/static/vendor.js": ("text/javascript", functions.encode()),
        "/static/app.js": ("text/javascript", (app + "window.appReady=true;\n").encode()),
        "/static/logo.svg": ("image/svg+xml", b"<svg xmlns='http://www.w3.org/2000/svg' width='64' "
                                              b"height='64'><circle cx='32' cy='32' r='30' "
                                              b"fill='#fff'/></svg>"),
    }


# The long-use page: state across reloads lives in sessionStorage. Load 1
# reloads at once; load 2 waits at the gate while the driver reads the
# baseline, makes the refused invokes (over the bridge in velmar, as plain
# scheme POSTs in the floor) and reloads; the last load starts the downloads.
LONG_PAGE = """<!doctype html><meta charset=utf-8><title>long use</title>
<body style="background:#COLOUR"><script>
const report = (name, value) =>
  fetch('/report/' + name, {method: 'POST', body: JSON.stringify(value)});
const internals = window.__DESKHOST_INTERNALS__;
const call = internals
  ? () => internals.invoke('plugin:bench|nothing', {})
  : () => fetch('ipc://localhost/nothing', {method: 'POST', body: '{}',
                                           headers: {'Content-Type': 'application/json'}});
addEventListener('load', async () => {
  const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', String(loads));
  await report('loaded', loads);
  if (loads === 1) { location.reload(); return; }
  if (loads === 2) {
    await fetch('/gate/baseline');
    let settled = 0, refused = 0, next = 0;
    const worker = async () => {
      while (next < INVOKES) {
        ++next;
        try { await call(); } catch (e) { ++refused; }
        ++settled;
      }
    };
    const began = performance.now();
    await Promise.all(Array.from({length: 16}, worker));
    await report('invoked', {settled, refused, ms: performance.now() - began});
  }
  if (loads < RELOADS + 1) { location.reload(); return; }
  for (let i = 0; i < DOWNLOADS; ++i) {
    const a = document.createElement('a');
    a.href = '/download/' + i;
    a.download = 'file' + i + '.bin';
    document.body.append(a);
    a.click();
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await report('downloads', DOWNLOADS);
});
</script></body>
""".replace("COLOUR", COLOUR)

CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-quic", "--window-size=1280,820",
                  "--window-position=160,90"]


def columns(build, rendering, chromium=True):
    """(name, command for a home, extra environment) of every column."""
    floor = os.path.join(build, "bench", "startup", "velmar-bench-floor")
    velmar = os.path.join(build, "bench", "startup", "velmar-bench")
    result = [("floor", lambda home: [floor, URL], {}),
              ("floor, software", lambda home: [floor, "--software", URL], {}),
              # Not a floor the goals compare with (those keep the sandbox off):
              # beside "floor, software" it shows what the sandbox itself costs.
              ("sandboxed floor, software", lambda home: [floor, "--software", "--sandbox", URL], {})]
    if rendering:
        # WebKit's own switches, on top of its default (accelerated) policy.
        result += [("floor, no DMA-BUF", lambda home: [floor, URL],
                    {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}),
                   ("floor, CPU rendering", lambda home: [floor, URL],
                    {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"})]
    result.append(("velmar", lambda home: [velmar], {}))
    path = shutil.which("chromium")
    if chromium and path:
        result.append(("Chromium --app", lambda home: [
            path, *CHROMIUM_FLAGS, f"--user-data-dir={home}/profile", f"--app={URL}"], {}))
    return result


def build_binaries(build, extra_targets=()):
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVELMAR_BUILD_TESTS=ON", "-DVELMAR_BUILD_FUZZERS=OFF",
                    f"-DVELMAR_BENCH_PORT={PORT}"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "velmar-bench",
                    "velmar-bench-floor", "velmar-paint-probe", "velmar-bridge-host",
                    *extra_targets], check=True)


def descendants(root):
    """`root` and every process below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
    found, frontier = [root], [root]
    while frontier:
        frontier = [pid for pid, parent in parents.items() if parent in frontier]
        found += frontier
    return found


def memory(root):
    """RSS and PSS in KiB of the process tree, in total and per process."""
    total = {"rss": 0, "pss": 0}
    processes = []
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                values = {line.split(":")[0]: int(line.split()[1]) for line in rollup
                          if line.startswith(("Rss:", "Pss:"))}
        except (OSError, ValueError):
            continue
        processes.append({"pid": pid, "name": name, "rss": values.get("Rss", 0),
                          "pss": values.get("Pss", 0)})
        total["rss"] += values.get("Rss", 0)
        total["pss"] += values.get("Pss", 0)
    return total, processes


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main_thread_clocks(pid):
    """(context switches of the main thread, CPU seconds of the whole process)."""
    switches = 0
    with open(f"/proc/{pid}/task/{pid}/status") as status:
        for line in status:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return switches, (int(fields[11]) + int(fields[12])) / ticks


def cpu_times():
    with open("/proc/stat") as stat:
        fields = [int(v) for v in stat.readline().split()[1:]]
    idle = fields[3] + fields[4]
    return sum(fields), idle


class Site:
    """The page server's answers: `/` is whichever page the scenario shows (its
    first request per launch is the navigation's start), /static/* carry
    cache headers, /gate/* wait for the driver, /download/* are attachments."""

    def __init__(self):
        self.server = PageServer()
        self.lock = threading.Lock()
        self.page = PAGE.encode()
        self.page_headers = {"Cache-Control": "no-store"}
        self.navigation_at = None
        self.gates = {}
        self.server.handler("/", self.answer_page)
        for path, (kind, body) in sub_resources().items():
            self.server.handler(path, self.cached(kind, body))
        for i in range(64):
            self.server.handler(f"/download/{i}", self.attachment)
        self.server.handler("/gate/baseline", self.gate("baseline"))

    def show(self, html, cache=False):
        with self.lock:
            self.page = html.encode()
            # A hosted application's document is revalidated, its assets are not.
            self.page_headers = ({"Cache-Control": "no-cache", "ETag": self.etag(self.page)}
                                 if cache else {"Cache-Control": "no-store"})

    def new_launch(self):
        with self.lock:
            self.navigation_at = None
        self.server.reports.clear()
        for gate in self.gates.values():
            gate.clear()

    @staticmethod
    def etag(body):
        return '"' + hashlib.sha1(body).hexdigest()[:16] + '"'

    @staticmethod
    def send(handler, status, headers, body):
        handler.send_response(status)
        for key, value in headers.items():
            handler.send_header(key, value)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        if body:
            handler.wfile.write(body)

    def answer_page(self, handler):
        with self.lock:
            if self.navigation_at is None:
                self.navigation_at = time.time()
            body, headers = self.page, dict(self.page_headers)
        if "ETag" in headers and handler.headers.get("If-None-Match") == headers["ETag"]:
            self.send(handler, 304, headers, b"")
            return
        self.send(handler, 200, {"Content-Type": "text/html; charset=utf-8", **headers}, body)

    def cached(self, kind, body):
        tag = self.etag(body)
        headers = {"Content-Type": kind, "Cache-Control": "public, max-age=31536000, immutable",
                   "ETag": tag, "Last-Modified": "Mon, 01 Jan 2024 00:00:00 GMT"}

        def answer(handler):
            if handler.headers.get("If-None-Match") == tag:
                self.send(handler, 304, headers, b"")
            else:
                self.send(handler, 200, headers, body)
        return answer

    @staticmethod
    def attachment(handler):
        name = handler.path.rsplit("/", 1)[1]
        Site.send(handler, 200, {"Content-Type": "application/octet-stream",
                                 "Content-Disposition": f"attachment; filename=file{name}.bin",
                                 "Cache-Control": "no-store"}, os.urandom(256 * 1024))

    def gate(self, name):
        event = self.gates.setdefault(name, threading.Event())

        def answer(handler):
            event.wait(120)
            self.send(handler, 204, {"Cache-Control": "no-store"}, b"")
        return answer

    def stop(self):
        for gate in self.gates.values():
            gate.set()
        self.server.stop()


def make_home():
    home = tempfile.mkdtemp(prefix="velmar-bench-home-")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(os.path.join(home, "Downloads"))
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    return home


class Launch:
    """One program started by the paint probe in `home`."""

    def __init__(self, display, site, name, command, extra_env, probe, home):
        self.name, self.site, self.home = name, site, home
        config = os.path.join(home, ".config")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "DISPLAY": display,
               "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_RUNTIME_DIR": home,
               "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11", "LANG": "C.UTF-8", **extra_env}
        # A desktop session always has a bus; every launch shares the run's.
        if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        site.new_launch()
        self.errors = open(os.path.join(home, f"stderr-{time.monotonic_ns()}.log"), "w+")
        self.process = subprocess.Popen([probe, COLOUR, *command(home)], env=env, cwd=home,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, start_new_session=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "start":
            self.process.wait(30)
            self.errors.seek(0)
            raise RuntimeError(f"{name}: the probe did not start it: {self.errors.read()[-500:]}")
        self.start_ns = int(first[1])
        self.pid = int(self.process.stdout.readline().split()[1])

    def loaded(self, timeout=60):
        """Start-up figures once the page's load event and its paint were seen."""
        loaded_ms = self.site.server.report("load", timeout=timeout)
        line = self.process.stdout.readline().split()
        if not line or line[0] != "paint":
            raise RuntimeError(f"{self.name}: no paint seen")
        navigation = self.site.navigation_at
        return {"navigation_ms": (navigation * 1e9 - self.start_ns) / 1e6 if navigation else None,
                "load_ms": loaded_ms - self.start_ns / 1e6,
                "paint_ms": (int(line[1]) - self.start_ns) / 1e6,
                "loaded_at": loaded_ms / 1000}

    def stop(self):
        """Asks the program to end (SIGTERM, as a session does), so that what
        it keeps (the cache) is written as it would be; then makes sure."""
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(5)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait(30)
        self.process.stdout.close()
        self.errors.close()


def retried(what, attempt, failures):
    """A launch that fails (a busy machine can starve one) is tried once more;
    a second failure ends the run."""
    try:
        return attempt()
    except (RuntimeError, AssertionError) as failure:
        print(f"{what}: {failure}; trying again", flush=True)
        failures.append(f"{what}: {failure}")
        time.sleep(2)
        return attempt()


def rotated(plan, round_index):
    shift = round_index % len(plan)
    return plan[shift:] + plan[:shift]


def startup_scenario(display, site, plan, probe, launches, failures):
    site.show(PAGE)
    runs = {name: [] for name, _, _ in plan}
    # Round 0 is not counted: it starts the services the session bus
    # activates on first use (the accessibility bus) and fills the file cache.
    for round_index in range(-1, launches):
        for name, command, extra_env in rotated(plan, max(round_index, 0)):
            def attempt():
                home = make_home()
                launch = Launch(display, site, name, command, extra_env, probe, home)
                try:
                    result = launch.loaded()
                    time.sleep(max(0.0, result.pop("loaded_at") + SETTLE_S - time.time()))
                    total, processes = memory(launch.pid)
                finally:
                    launch.stop()
                    shutil.rmtree(home, ignore_errors=True)
                return {**result, "rss_mib": total["rss"] / 1024, "pss_mib": total["pss"] / 1024,
                        "processes": processes}
            result = retried(f"start-up round {round_index + 1} {name}", attempt, failures)
            if round_index >= 0:
                runs[name].append(result)
            print(f"start-up {round_index + 1} {name}: navigation {result['navigation_ms']:.0f} ms, "
                  f"load {result['load_ms']:.0f} ms, paint {result['paint_ms']:.0f} ms, "
                  f"RSS {result['rss_mib']:.0f} MiB", flush=True)
            time.sleep(0.5)
    return runs


def warm_scenario(display, site, plan, probe, launches, failures):
    """Cold start of the sub-resource page in a fresh home, then the warm start
    in the same home, for every column in each round."""
    site.show(SUB_PAGE, cache=True)
    runs = {name: {"cold": [], "warm": []} for name, _, _ in plan}
    for round_index in range(launches):
        for name, command, extra_env in rotated(plan, round_index):
            def attempt():
                home = make_home()
                try:
                    cold = Launch(display, site, name, command, extra_env, probe, home)
                    try:
                        first = cold.loaded()
                        # Long enough for the cache entries to reach the disk.
                        time.sleep(max(0.0, first.pop("loaded_at") + 1.5 - time.time()))
                    finally:
                        cold.stop()
                    time.sleep(0.3)
                    warm = Launch(display, site, name, command, extra_env, probe, home)
                    try:
                        second = warm.loaded()
                        second.pop("loaded_at")
                    finally:
                        warm.stop()
                finally:
                    shutil.rmtree(home, ignore_errors=True)
                return first, second
            first, second = retried(f"warm round {round_index + 1} {name}", attempt, failures)
            runs[name]["cold"].append(first)
            runs[name]["warm"].append(second)
            print(f"warm {round_index + 1} {name}: cold paint {first['paint_ms']:.0f} ms, "
                  f"warm paint {second['paint_ms']:.0f} ms", flush=True)
            time.sleep(0.5)
    return runs


def idle_scenario(display, site, plan, probe, seconds, failures):
    """Every column started one after another, then all left alone together."""
    site.show(PAGE)
    launches, homes = {}, []
    result = {}
    try:
        for name, command, extra_env in plan:
            def attempt():
                home = make_home()
                homes.append(home)
                launch = Launch(display, site, name, command, extra_env, probe, home)
                try:
                    launch.loaded()
                except BaseException:
                    launch.stop()
                    raise
                return launch
            launches[name] = retried(f"idle {name}", attempt, failures)
        time.sleep(SETTLE_S + 1)
        before = {name: (time.monotonic(), main_thread_clocks(l.pid)) for name, l in launches.items()}
        time.sleep(seconds)
        for name, launch in launches.items():
            t0, (switches0, cpu0) = before[name]
            switches1, cpu1 = main_thread_clocks(launch.pid)
            elapsed = time.monotonic() - t0
            result[name] = {"seconds": elapsed,
                            "wakeups_per_s": (switches1 - switches0) / elapsed,
                            "cpu_ms_per_s": 1000 * (cpu1 - cpu0) / elapsed}
            print(f"idle {name}: {result[name]['wakeups_per_s']:.2f} main-thread wake-ups/s, "
                  f"{result[name]['cpu_ms_per_s']:.2f} ms CPU/s", flush=True)
    finally:
        for launch in launches.values():
            launch.stop()
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)
    return result


def settled_downloads(folder):
    names = os.listdir(folder) if os.path.isdir(folder) else []
    partial = [n for n in names if n.endswith(".wkdownload")]
    return len(names) - len(partial), len(partial)


def long_use_scenario(display, site, plan, probe, invokes, reloads, downloads, failures):
    page = (LONG_PAGE.replace("INVOKES", str(invokes)).replace("RELOADS", str(reloads))
            .replace("DOWNLOADS", str(downloads)))
    site.show(page)
    result = {}
    for name, command, extra_env in plan:
        def attempt():
            home = make_home()
            launch = Launch(display, site, name, command, extra_env, probe, home)
            try:
                site.server.report("loaded", timeout=60, count=2)
                time.sleep(SETTLE_S)
                baseline = rss_kib(launch.pid)
                site.gates["baseline"].set()
                invoked = site.server.report("invoked", timeout=300)
                site.server.report("loaded", timeout=300, count=reloads + 1)
                site.server.report("downloads", timeout=120)
                deadline = time.time() + 60
                while time.time() < deadline and settled_downloads(
                        os.path.join(home, "Downloads")) != (downloads, 0):
                    time.sleep(0.2)
                saved, partial = settled_downloads(os.path.join(home, "Downloads"))
                time.sleep(SETTLE_S)
                after = rss_kib(launch.pid)
            finally:
                launch.stop()
                shutil.rmtree(home, ignore_errors=True)
            return {"rss_after_first_reload_mib": baseline / 1024, "rss_after_mib": after / 1024,
                    "growth_mib": (after - baseline) / 1024, "invokes": invokes,
                    "settled": invoked["settled"], "refused": invoked["refused"],
                    "unsettled": invokes - invoked["settled"], "reloads": reloads,
                    "invokes_per_s": invoked["settled"] / (invoked["ms"] / 1000),
                    "downloads_saved": saved, "downloads_partial": partial}
        result[name] = retried(f"long use {name}", attempt, failures)
        r = result[name]
        print(f"long use {name}: UI RSS {r['rss_after_first_reload_mib']:.1f} -> "
              f"{r['rss_after_mib']:.1f} MiB ({r['growth_mib']:+.1f}), {r['settled']}/{invokes} "
              f"invokes settled, {r['downloads_saved']}/{downloads} downloads", flush=True)
    return result


def summarise(runs, key):
    values = [run[key] for run in runs if run.get(key) is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values)}


def median(runs, key):
    s = summarise(runs, key)
    return s["median"] if s else None


def summary_rows(figures, names):
    """(figure, velmar, floor reference, ratio, goal, met) for the table."""
    floors = [n for n in names if n.startswith("floor")]
    rows = []

    def best_floor(values):
        present = {n: values[n] for n in floors if values.get(n) is not None}
        if not present:
            return None, None
        best = min(present, key=present.get)
        return best, present[best]

    def ratio_row(label, values, goal_ratio, unit="ms", chromium=None):
        velmar = values.get("velmar")
        floor_name, floor = best_floor(values)
        if velmar is None or floor is None:
            return
        ratio = velmar / floor
        rows.append([label, f"{velmar:.0f} {unit}", f"{floor:.0f} {unit} ({floor_name})",
                     f"{ratio:.2f}×", f"≤{goal_ratio:.2f}×" if goal_ratio else "held",
                     ("yes" if ratio <= goal_ratio else "no") if goal_ratio else ""])
        if chromium is not None and values.get(chromium) is not None:
            c = values[chromium]
            rows[-1][0] += f"; vs {chromium} {c:.0f} {unit}: {velmar / c:.2f}×"

    startup = figures.get("startup")
    if startup:
        chromium = next((n for n in startup if n.startswith("Chromium")), None)
        for key, label, goal in [("navigation_ms", "exec → navigation starts", 1.02),
                                 ("load_ms", "exec → load event", 1.05),
                                 ("paint_ms", "exec → first visible paint", 1.05)]:
            ratio_row(label, {n: median(r, key) for n, r in startup.items()}, goal)
        if chromium:
            v, c = median(startup["velmar"], "paint_ms"), median(startup[chromium], "paint_ms")
            rows.append([f"first visible paint vs {chromium}", f"{v:.0f} ms", f"{c:.0f} ms (Chromium)",
                         f"{v / c:.2f}×", "≤0.70×", "yes" if v / c <= 0.70 else "no"])
        ratio_row("RSS, all processes, 2 s after load",
                  {n: median(r, "rss_mib") for n, r in startup.items()}, None, "MiB",
                  chromium=chromium)
        ratio_row("PSS, all processes", {n: median(r, "pss_mib") for n, r in startup.items()},
                  None, "MiB")
        plain, boxed = startup.get("floor, software"), startup.get("sandboxed floor, software")
        for key, label, unit in ([("paint_ms", "the sandbox's own cost: floor, software, exec → "
                                   "first visible paint", "ms"),
                                  ("pss_mib", "the sandbox's own cost: floor, software, PSS", "MiB")]
                                 if plain and boxed else []):
            without, within = median(plain, key), median(boxed, key)
            if without and within:
                rows.append([label, f"{within:.0f} {unit} (sandboxed)", f"{without:.0f} {unit}",
                             f"{within / without:.2f}×", "", ""])
    invoke = figures.get("invoke")
    if invoke:
        for key, label, goal, better in [("sequentialUs", "refused invoke vs bare scheme POST, "
                                          "sequential (µs per call)", 1.10, "low"),
                                         ("perSecond", "same, 64 in flight (calls/s)", 0.90, "high")]:
            row = invoke[key]
            met = row["ratio"] <= goal if better == "low" else row["ratio"] >= goal
            rows.append([label, f"{row['refused_invoke']:.0f}", f"{row['bare_post']:.0f} (bare POST)",
                         f"{row['ratio']:.2f}×", ("≤" if better == "low" else "≥") + f"{goal:.2f}×",
                         "yes" if met else "no"])
    warm = figures.get("warm")
    if warm:
        ratio_row("cached sub-resource page, cold start → paint",
                  {n: median(r["cold"], "paint_ms") for n, r in warm.items()}, 1.05)
        ratio_row("same page, warm start (2nd launch, cache kept) → paint",
                  {n: median(r["warm"], "paint_ms") for n, r in warm.items()}, 1.05)
    idle = figures.get("idle")
    if idle and "velmar" in idle:
        floor_name, floor = best_floor({n: v["wakeups_per_s"] for n, v in idle.items()})
        v = idle["velmar"]["wakeups_per_s"]
        rows.append([f"idle {idle['velmar']['seconds']:.0f} s: UI main-thread wake-ups",
                     f"{v:.2f}/s", f"{floor:.2f}/s ({floor_name})", "", "≤0.5/s",
                     "yes" if v <= 0.5 else "no"])
        floor_name, floor = best_floor({n: v["cpu_ms_per_s"] for n, v in idle.items()})
        rows.append(["idle: UI process CPU", f"{idle['velmar']['cpu_ms_per_s']:.2f} ms/s",
                     f"{floor:.2f} ms/s ({floor_name})", "", "", ""])
    long_use = figures.get("long_use")
    if long_use and "velmar" in long_use:
        v = long_use["velmar"]
        floor_name, floor = best_floor({n: r["growth_mib"] for n, r in long_use.items()})
        rows.append([f"long use ({v['invokes']} refused invokes, {v['reloads']} reloads, "
                     f"{v['downloads_saved']} downloads): UI RSS growth",
                     f"{v['growth_mib']:.1f} MiB", f"{floor:.1f} MiB ({floor_name})", "",
                     "≤5 MiB", "yes" if v["growth_mib"] <= 5 else "no"])
        rows.append(["long use: invokes never answered", str(v["unsettled"]), "", "", "0",
                     "yes" if v["unsettled"] == 0 else "no"])
        if "floor" in long_use:
            f = long_use["floor"]["invokes_per_s"]
            rows.append(["long use: calls per second, 16 in flight (velmar: refused invokes "
                         "through the shell's bridge; floor: POSTs to its scheme)",
                         f"{v['invokes_per_s']:.0f}/s", f"{f:.0f}/s (floor)",
                         f"{v['invokes_per_s'] / f:.2f}×", "", ""])
    return rows


def markdown(rows):
    header = ["figure", "velmar", "floor (best of its modes)", "ratio", "goal", "met"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def chart(summary, names, machine, path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no chart: python3-matplotlib is not installed", file=sys.stderr)
        return
    fig, (timeline, mem) = plt.subplots(1, 2, figsize=(10, 0.55 * len(names) + 1.6), dpi=80)
    rows = list(range(len(names)))[::-1]

    def errors(key):
        return [[summary[n][key]["median"] - summary[n][key]["min"] for n in names],
                [summary[n][key]["max"] - summary[n][key]["median"] for n in names]]

    paint = [summary[n]["paint_ms"]["median"] for n in names]
    load = [summary[n]["load_ms"]["median"] for n in names]
    timeline.barh(rows, paint, color=["#2a6fdb" if n == "velmar" else "#9db4d6" for n in names],
                  xerr=errors("paint_ms"), capsize=3, label="first visible paint")
    timeline.scatter(load, rows, marker="|", s=300, color="black", zorder=3, label="load event")
    for row, value in zip(rows, paint):
        timeline.text(value + 15, row + 0.22, f"{value:.0f}", fontsize=8)
    timeline.set_yticks(rows, names)
    timeline.set_xlabel("ms after start (median, min–max)")
    timeline.set_title("start-up")
    timeline.legend(loc="lower right", fontsize=8)

    rss = [summary[n]["rss_mib"]["median"] for n in names]
    pss = [summary[n]["pss_mib"]["median"] for n in names]
    mem.barh([r + 0.2 for r in rows], rss, height=0.4, color="#e0a050", label="RSS")
    mem.barh([r - 0.2 for r in rows], pss, height=0.4, color="#b06010", label="PSS")
    for row, value in zip(rows, rss):
        mem.text(value + 5, row + 0.1, f"{value:.0f}", fontsize=8)
    mem.set_yticks(rows, [""] * len(names))
    mem.set_xlabel("MiB, all processes, 2 s after load (median)")
    mem.set_title("memory")
    mem.legend(loc="lower right", fontsize=8)
    fig.suptitle(f"{machine['launches']} launches each, interleaved; load average "
                 f"{machine['load_before'][0]:.1f} → {machine['load_after'][0]:.1f}, "
                 f"CPU busy {machine['cpu_busy_percent']:.0f}% of {machine['cores']} cores",
                 fontsize=9)
    fig.tight_layout()
    fig.savefig(path)


SCENARIOS = ("startup", "invoke", "warm", "idle", "long_use")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true",
                        help="3 launches, 20 s idle, 2000 invokes, 10 reloads, 5 downloads, "
                             "4 invoke rounds: a sanity check, not figures to report")
    parser.add_argument("--launches", type=int)
    parser.add_argument("--idle-s", type=float)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--out")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--rendering", action="store_true",
                        help="also measure WebKit's rendering switches on the floor")
    parser.add_argument("--skip", nargs="*", default=[], choices=SCENARIOS)
    options = parser.parse_args()
    if os.environ.get("VELMAR_BENCH_BUS") != "private":
        # A desktop session always has a bus (without one every program pays
        # for autolaunch attempts); a private one, so that no running velmar
        # of the user's takes the launches over.
        os.environ["VELMAR_BENCH_BUS"] = "private"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable,
                                       os.path.abspath(__file__), *sys.argv[1:]])
    launches = options.launches or (3 if options.quick else 8)
    idle_s = options.idle_s or (20.0 if options.quick else 60.0)
    invokes, reloads, downloads = (2000, 10, 5) if options.quick else (10000, 50, 20)
    invoke_rounds = 4 if options.quick else 20
    build = os.path.abspath(options.build)
    out = os.path.abspath(options.out or os.path.join(build, "startup"))
    if not options.no_build:
        build_binaries(build)
    probe = os.path.join(build, "bench", "startup", "velmar-paint-probe")
    os.makedirs(out, exist_ok=True)

    plan = columns(build, options.rendering)
    names = [name for name, _, _ in plan]
    webkit_only = [c for c in plan if not c[0].startswith("Chromium")]
    failures = []
    figures = {}
    began = time.monotonic()
    load_before = os.getloadavg()
    cpu_before = cpu_times()
    xvfb = Xvfb()
    site = Site()
    try:
        if "startup" not in options.skip:
            figures["startup"] = startup_scenario(xvfb.display, site, plan, probe, launches,
                                                  failures)
        if "warm" not in options.skip:
            figures["warm"] = warm_scenario(xvfb.display, site, webkit_only, probe, launches,
                                            failures)
        if "idle" not in options.skip:
            figures["idle"] = idle_scenario(xvfb.display, site, webkit_only, probe, idle_s,
                                            failures)
        if "long_use" not in options.skip:
            # One floor stands for both: the growth does not depend on the paint path.
            figures["long_use"] = long_use_scenario(
                xvfb.display, site, [c for c in webkit_only if c[0] in ("floor", "velmar")], probe,
                invokes, reloads, downloads, failures)
    finally:
        site.stop()
        xvfb.stop()
    if "invoke" not in options.skip:
        import invoke_bench
        host = os.path.join(build, "tests", "e2e", "bridge", "velmar-bridge-host")
        results = invoke_bench.run(host, invoke_rounds)
        figures["invoke"] = invoke_bench.summarise(results)
        figures["invoke_runs"] = results
        print("invoke: sequential ratio {:.3f}, 64 in flight ratio {:.3f}".format(
            figures["invoke"]["sequentialUs"]["ratio"], figures["invoke"]["perSecond"]["ratio"]))
    cpu_after = cpu_times()
    total, idle = cpu_after[0] - cpu_before[0], cpu_after[1] - cpu_before[1]
    machine = {"date": datetime.date.today().isoformat(), "machine": platform.node(),
               "kernel": platform.release(), "cores": os.cpu_count(),
               "cores_allowed": len(os.sched_getaffinity(0)), "launches": launches,
               "failed_launches": failures, "load_before": load_before,
               "load_after": os.getloadavg(),
               "cpu_busy_percent": 100 * (1 - idle / total) if total else 0,
               "duration_s": time.monotonic() - began,
               "gpu_render_node": any(n.startswith("renderD") for n in
                                      (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []))}

    text = markdown(summary_rows(figures, names))
    note = (f"Measured {machine['date']} on {machine['cores_allowed']} of {machine['cores']} cores "
            f"({machine['kernel']}), under dbus-run-session, medians of {launches} launches; "
            f"load average {machine['load_before'][0]:.2f} before, "
            f"{machine['load_after'][0]:.2f} after; GPU render node: "
            f"{'yes' if machine['gpu_render_node'] else 'no'}; run took "
            f"{machine['duration_s'] / 60:.1f} min.")
    print()
    print(text)
    print()
    print(note)
    startup = figures.get("startup")
    summary = ({name: {key: summarise(startup[name], key)
                       for key in ("navigation_ms", "load_ms", "paint_ms", "rss_mib", "pss_mib")}
                for name in names} if startup else {})
    with open(os.path.join(out, "startup.json"), "w") as raw:
        json.dump({"machine": machine, "summary": summary, "figures": figures}, raw, indent=1)
    with open(os.path.join(out, "startup.md"), "w") as md:
        md.write(text + "\n\n" + note + "\n")
    if startup:
        chart(summary, names, machine, os.path.join(out, "startup.png"))
    print(f"raw figures, table and chart in {out}")


if __name__ == "__main__":
    main()
