"""Latency and frame-rate benchmark: how long a key press and a click take to
show on the screen, the same key while a busy page animates, and how many
frames a second that page shows; velmar beside the floor program in each of
WebKit's rendering configurations and, when installed, Chromium `--app`, in
one run under the start-up benchmark's Xvfb, page server and session bus.

Input goes through XTEST as a keyboard's and a mouse's does, and the answer
is read from the X screen (velmar-input-probe): from the moment the event is
sent to the first changed pixel of a small region of the page. The busy
page's frame rate is counted on the screen too: every animation frame paints
its own number into a box as a colour, and the probe counts how often the
box's content changes.

Per launch (the columns interleaved, their order rotating by round): the
first visible paint and memory as the start-up benchmark takes them, then
  controls  a key the page ignores must time out (a change would be a fault
            of the method); a key the page answers 50 ms late must measure
            about 50 ms more than the plain key;
  key       a key whose keydown handler recolours a box;
  click     a click (timed from the release) that recolours another box;
  busy      a key starts a busy CSS and requestAnimationFrame animation: its
            frames per second, then the key row again while it runs.

usage: latency_bench.py [--quick] [--samples N] [--rounds R] [--only NAME...]
                        [--build DIR] [--out DIR] [--no-build] [--no-chromium]

Prints the figures of every column and the goals table (velmar against the
best floor configuration and Chromium) and writes latency.json and
latency.md into --out."""

import argparse
import datetime
import json
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "bench", "startup"))
import startup_bench as startup  # noqa: E402  (the Xvfb, page server, launches and build)

KEY_COLOUR, KEY_ON = "11aa33", "33cc55"
CLICK_COLOUR, CLICK_ON = "aa1133", "cc3355"
FRAME_COLOUR = "3311aa"
FIELD_COLOUR = "e8e8d0"
ADDED_DELAY_MS = 50
PAGE = """<!doctype html><html lang=en><meta charset=utf-8><title>velmar</title>
<style>html,body{margin:0;height:100%;background:#COLOUR;overflow:hidden;font:16px sans-serif;color:#fff}
.box{position:absolute;top:24px;width:96px;height:96px}
#key{left:24px;background:#KEY}#key.on{background:#KEY_ON}
#click{left:144px;background:#CLICK}#click.on{background:#CLICK_ON}
#frame{left:264px;background:#FRAME}
#text{position:absolute;left:384px;top:24px;width:420px;height:44px;box-sizing:border-box;
  border:0;padding:0 8px;margin:0;outline:none;background:#FIELD;color:#202020;font:24px sans-serif;
  caret-color:transparent}
#busy{position:absolute;left:0;right:0;top:180px;bottom:0;display:none}
#busy.on{display:block}
.b{position:absolute;width:40px;height:40px;border-radius:8px;background:#e05050;
  animation:spin 1.3s linear infinite,tint 2.1s ease-in-out infinite}
@keyframes spin{to{transform:rotate(360deg) scale(1.25)}}
@keyframes tint{50%{background:#f0c040;border-radius:20px}}
.m{position:absolute;width:60px;height:18px;background:#fff;color:#123;font-size:12px}
</style>
<body><div id=key class=box></div><div id=click class=box></div><div id=frame class=box></div>
<input id=text autocomplete=off spellcheck=false><div id=busy></div>
<script>
const $ = id => document.getElementById(id);
addEventListener('keydown', e => {
  if (e.key === 'a') $('key').classList.toggle('on');
  else if (e.key === 'd') setTimeout(() => $('key').classList.toggle('on'), ADDED_DELAY);
  else if (e.key === 'b') busy();
  // Any other key changes nothing: the benchmark's control.
});
$('click').addEventListener('click', () => $('click').classList.toggle('on'));
// A full field starts again: still a change on the screen for the key that filled it.
$('text').addEventListener('input', e => { if (e.target.value.length >= 24) e.target.value = ''; });
function busy() {
  const area = $('busy');
  if (area.classList.contains('on')) return;
  for (let i = 0; i < 60; ++i) {
    const b = document.createElement('div');
    b.className = 'b';
    b.style.left = (20 + (i % 20) * 60) + 'px';
    b.style.top = (20 + Math.floor(i / 20) * 56) + 'px';
    b.style.animationDelay = (-i * 37 % 1300) + 'ms,' + (-i * 53 % 2100) + 'ms';
    area.appendChild(b);
  }
  const moving = [];
  for (let i = 0; i < 20; ++i) {
    const m = document.createElement('div');
    m.className = 'm';
    area.appendChild(m);
    moving.push(m);
  }
  area.classList.add('on');
  let n = 0;
  const frame = $('frame');
  function tick(t) {
    ++n;
    // The frame's number as a colour: the probe counts the changes it sees.
    frame.style.background = `rgb(${n & 255},${(n >> 8) & 255},200)`;
    moving.forEach((m, i) => {
      m.style.left = (20 + (t / 4 + i * 31) % 1100) + 'px';
      m.style.top = (10 + i * 12) + 'px';
      m.textContent = (t / 1000).toFixed(2);
    });
    // A millisecond of script per frame, as a busy application has.
    const until = performance.now() + 1;
    while (performance.now() < until) {}
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
}
addEventListener('load', () => {
  fetch('/report/size', {method: 'POST', body: JSON.stringify([innerWidth, innerHeight])});
  fetch('/report/load', {method: 'POST', body: JSON.stringify(Date.now())});
});
</script></body>
""".replace("COLOUR", startup.COLOUR).replace("KEY_ON", KEY_ON).replace("KEY", KEY_COLOUR) \
    .replace("CLICK_ON", CLICK_ON).replace("CLICK", CLICK_COLOUR).replace("FRAME", FRAME_COLOUR) \
    .replace("FIELD", FIELD_COLOUR) \
    .replace("ADDED_DELAY", str(ADDED_DELAY_MS))

KEY_TIMEOUT_MS = 1000
CONTROL_TIMEOUT_MS = 600   # a key that changes nothing: no change within this long
FRAMES_MS = 4000

# WebKit's rendering configurations on the floor program: the
# hardware-acceleration policy and the environment switches WebKitGTK 2.50
# reads for its rendering path. (policy, environment)
FLOOR_CONFIGS = [
    ("floor, policy ALWAYS (default)", None, {}),
    ("floor, policy NEVER", "never", {}),
    ("floor, WEBKIT_DISABLE_COMPOSITING_MODE", None, {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}),
    ("floor, WEBKIT_DISABLE_DMABUF_RENDERER", None, {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}),
    ("floor, WEBKIT_DMABUF_RENDERER_FORCE_SHM", None, {"WEBKIT_DMABUF_RENDERER_FORCE_SHM": "1"}),
    ("floor, CPU rendering", None, {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"}),
    ("floor, CPU rendering, 2 painting threads", None,
     {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1", "WEBKIT_SKIA_CPU_PAINTING_THREADS": "2"}),
    ("floor, CPU rendering, no painting thread", None,
     {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1", "WEBKIT_SKIA_CPU_PAINTING_THREADS": "0"}),
]


class InputProbe:
    """velmar-input-probe on the run's display, one command at a time."""

    def __init__(self, path, display):
        self.process = subprocess.Popen([path], env={**os.environ, "DISPLAY": display},
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, *words):
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().split()
        if not answer or answer[0] == "error":
            raise RuntimeError(f"input probe: {' '.join(map(str, words))}: {answer}")
        return answer

    def find(self, colour):
        answer = self.ask("find", colour)
        return tuple(int(v) for v in answer[1:]) if answer[0] == "box" else None

    @staticmethod
    def centre(box, size=8):
        x, y, w, h = box
        return x + (w - size) // 2, y + (h - size) // 2, size, size

    def key(self, name, region, timeout_ms=KEY_TIMEOUT_MS):
        """Milliseconds from the press to the region's first change, or None."""
        answer = self.ask("key", name, *region, timeout_ms)
        return int(answer[1]) / 1000 if answer[0] == "changed" else None

    def click(self, point, region, timeout_ms=KEY_TIMEOUT_MS):
        answer = self.ask("click", *point, *region, timeout_ms)
        return int(answer[1]) / 1000 if answer[0] == "changed" else None

    def frames(self, region, ms):
        return int(self.ask("frames", *region, ms)[1])

    def stop(self):
        self.process.stdin.close()
        self.process.wait(10)


def columns(build, chromium, only, others=(), environments=()):
    """(name, command for a home and the web view's size, environment)."""
    floor = os.path.join(build, "bench", "startup", "velmar-bench-floor")
    velmar = os.path.join(build, "bench", "startup", "velmar-bench")
    result = [("velmar", lambda home, size: [velmar], {})]
    for other in others:
        # Another build of velmar (the same port), beside this one.
        label, path = other.split("=", 1)
        result.append((f"velmar, {label}", lambda home, size, path=path: [path], {}))
    for setting in environments:
        # velmar under one of WebKit's own variables (it then leaves the path to WebKit).
        variable, value = setting.split("=", 1)
        result.append((f"velmar, {setting}", lambda home, size: [velmar], {variable: value}))
    for name, policy, env in FLOOR_CONFIGS:
        # The sandbox on, as velmar has it: only the rendering path differs.
        def command(home, size, policy=policy):
            return [floor, "--sandbox", "--size", f"{size[0]}x{size[1]}",
                    *(["--policy", policy] if policy else []), startup.URL]
        result.append((name, command, env))
    path = shutil.which("chromium")
    if chromium and path:
        def chromium_command(home, size):
            flags = [f for f in startup.CHROMIUM_FLAGS if not f.startswith("--window-size")]
            return [path, *flags, f"--window-size={size[0]},{size[1]}",
                    f"--user-data-dir={home}/profile", f"--app={startup.URL}"]
        result.append(("Chromium --app", chromium_command, {}))
    if only:
        result = [c for c in result if any(o.lower() in c[0].lower() for o in only)]
    return result


def series(probe, count, measure, gap_ms=(40, 110)):
    """`count` measurements with a random pause between them, so that input
    never falls into step with the frames."""
    values = []
    for _ in range(count):
        values.append(measure())
        time.sleep(random.uniform(*gap_ms) / 1000)
    return values


def measure_launch(display, site, probe_path, probe, name, command, env, size, samples):
    """Everything measured on one launch of one column."""
    home = startup.make_home()
    launch = startup.Launch(display, site, name, lambda h: command(h, size), env, probe_path, home)
    try:
        result = launch.loaded()
        view = site.server.report("size")
        time.sleep(max(0.0, result.pop("loaded_at") + startup.SETTLE_S - time.time()))
        total, _ = startup.memory(launch.pid)
        result.update(rss_mib=total["rss"] / 1024, pss_mib=total["pss"] / 1024, view=view)
        boxes = {c: probe.find(c) for c in (KEY_COLOUR, CLICK_COLOUR, FRAME_COLOUR, FIELD_COLOUR)}
        if None in boxes.values():
            raise RuntimeError(f"{name}: the page's boxes are not on the screen: {boxes}")
        key_region = probe.centre(boxes[KEY_COLOUR])
        click_region = probe.centre(boxes[CLICK_COLOUR])
        frame_region = probe.centre(boxes[FRAME_COLOUR])
        kx, ky, _, _ = boxes[KEY_COLOUR]
        neutral = (kx + 500, ky + 40)  # the page's background: nothing there answers
        probe.ask("focus", *neutral)
        # A click on nothing gives the web view the keyboard; it must change nothing.
        result["control_click_changed"] = probe.click(neutral, key_region, 300) is not None
        time.sleep(0.3)
        result["key_ms"] = series(probe, samples, lambda: probe.key("a", key_region))
        result["control_ms"] = series(probe, 3, lambda: probe.key("z", key_region,
                                                                  CONTROL_TIMEOUT_MS))
        result["delayed_ms"] = series(probe, max(3, samples // 5),
                                      lambda: probe.key("d", key_region))
        # What the key costs on its way to the screen: the area the program
        # draws into its window for a 96-pixel box that changes colour.
        result["key_pixels"] = [int(probe.ask("damage", "a", *neutral, 300)[2]) for _ in range(5)]
        point = InputProbe.centre(boxes[CLICK_COLOUR], 0)[:2]
        result["click_ms"] = series(probe, samples, lambda: probe.click(point, click_region))
        # Typing into a text field: the letter (and the field's text layout) shows.
        fx, fy, fw, fh = boxes[FIELD_COLOUR]
        field_region = (fx + 4, fy + 4, fw - 8, fh - 8)
        probe.click((fx + fw // 2, fy + fh // 2), field_region, 300)
        time.sleep(0.2)
        result["typing_ms"] = series(probe, samples, lambda: probe.key("x", field_region))
        probe.click(neutral, key_region, 300)
        time.sleep(0.2)
        started = probe.key("b", frame_region, 3000)
        if started is None:
            raise RuntimeError(f"{name}: the busy animation did not start")
        time.sleep(1.0)
        result["busy_fps"] = probe.frames(frame_region, FRAMES_MS) / (FRAMES_MS / 1000)
        result["busy_key_ms"] = series(probe, samples, lambda: probe.key("a", key_region))
    finally:
        launch.stop()
        shutil.rmtree(home, ignore_errors=True)
    return result


def stats(values):
    """(median, p95, timeouts) of the measured values; None: no change seen."""
    seen = [v for v in values if v is not None]
    if not seen:
        return None, None, len(values)
    p95 = statistics.quantiles(seen, n=20, method="inclusive")[18] if len(seen) > 1 else seen[0]
    return statistics.median(seen), p95, len(values) - len(seen)


def summarise(runs):
    out = {}
    for name, launches in runs.items():
        if not launches:
            continue
        joined = {k: [v for r in launches for v in r[k]]
                  for k in ("key_ms", "busy_key_ms", "click_ms", "typing_ms", "control_ms",
                            "delayed_ms")}
        s = {k: stats(v) for k, v in joined.items()}
        s["busy_fps"] = statistics.median(r["busy_fps"] for r in launches)
        for k in ("paint_ms", "rss_mib", "pss_mib"):
            s[k] = statistics.median(r[k] for r in launches)
        s["view"] = launches[0]["view"]
        s["key_pixels"] = statistics.median(v for r in launches for v in r["key_pixels"])
        s["control_changed"] = sum(1 for r in launches for v in r["control_ms"] if v is not None) + \
            sum(1 for r in launches if r["control_click_changed"])
        out[name] = s
    return out


def fmt(stat):
    median, p95, timeouts = stat
    if median is None:
        return f"— ({timeouts} timeouts)"
    text = f"{median:.1f} ({p95:.1f})"
    return text + (f", {timeouts} timeouts" if timeouts else "")


def figures_table(summary):
    header = ["column", "key → change, ms", "key, busy page", "click → change",
              "typing → letter shows", "busy frames/s",
              "first paint, ms", "RSS / PSS, MiB", "pixels drawn per key", "web view"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for name, s in summary.items():
        lines.append("| " + " | ".join([
            name, fmt(s["key_ms"]), fmt(s["busy_key_ms"]), fmt(s["click_ms"]), fmt(s["typing_ms"]),
            f"{s['busy_fps']:.0f}", f"{s['paint_ms']:.0f}",
            f"{s['rss_mib']:.0f} / {s['pss_mib']:.0f}", f"{s['key_pixels']:,.0f}",
            f"{s['view'][0]}×{s['view'][1]}"]) + " |")
    return "\n".join(lines)


def controls_table(summary):
    header = ["column", "ignored key / click on nothing reported as a change",
              f"key answered {ADDED_DELAY_MS} ms late, minus the plain key (medians)"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for name, s in summary.items():
        plain, late = s["key_ms"][0], s["delayed_ms"][0]
        extra = f"{late - plain:+.1f} ms" if plain is not None and late is not None else "—"
        lines.append(f"| {name} | {s['control_changed']} | {extra} |")
    return "\n".join(lines)


def goals(summary):
    """(figure, velmar, reference, ratio, goal, met) rows."""
    rows = []
    velmar = summary.get("velmar")
    if not velmar:
        return rows
    floors = {n: s for n, s in summary.items() if n.startswith("floor")}
    chromium = summary.get("Chromium --app")

    def latency(key, index):
        return lambda s: s[key][index]

    figures = [("key → change, median", latency("key_ms", 0), 1.05, 2.0),
               ("key → change, p95", latency("key_ms", 1), 1.10, None),
               ("key on a busy page, median", latency("busy_key_ms", 0), 1.05, 1.5),
               ("key on a busy page, p95", latency("busy_key_ms", 1), 1.10, None),
               ("click → change, median", latency("click_ms", 0), 1.05, 1.2),
               ("click → change, p95", latency("click_ms", 1), 1.10, None),
               ("typing into a field → letter shows, median", latency("typing_ms", 0), 1.05,
                2.0),
               ("typing, p95", latency("typing_ms", 1), 1.10, None)]
    for label, get, floor_goal, chromium_goal in figures:
        v = get(velmar)
        present = {n: get(s) for n, s in floors.items() if get(s) is not None}
        if v is None:
            continue
        if present:
            best = min(present, key=present.get)
            ratio = v / present[best]
            rows.append([label, f"{v:.1f} ms", f"{present[best]:.1f} ms ({best})",
                         f"{ratio:.2f}×", f"≤{floor_goal:.2f}×",
                         "yes" if ratio <= floor_goal else "no"])
        if chromium_goal and chromium and get(chromium):
            ratio = v / get(chromium)
            rows.append([label + ", against Chromium", f"{v:.1f} ms",
                         f"{get(chromium):.1f} ms (Chromium --app)", f"{ratio:.2f}×",
                         f"≤{chromium_goal:.1f}×", "yes" if ratio <= chromium_goal else "no"])
    present = {n: s["busy_fps"] for n, s in floors.items()}
    if present:
        best = max(present, key=present.get)
        ratio = velmar["busy_fps"] / present[best] if present[best] else 0
        rows.append(["busy page, frames/s", f"{velmar['busy_fps']:.0f}",
                     f"{present[best]:.0f} ({best})", f"{ratio:.2f}×", "≥0.95×",
                     "yes" if ratio >= 0.95 else "no"])
    if chromium:
        rows.append(["busy page, frames/s, absolute", f"{velmar['busy_fps']:.0f}",
                     f"{chromium['busy_fps']:.0f} (Chromium --app)", "", "≥55",
                     "yes" if velmar["busy_fps"] >= 55 else "no"])
    present = {n: s["paint_ms"] for n, s in floors.items()}
    if present:
        best = min(present, key=present.get)
        ratio = velmar["paint_ms"] / present[best]
        rows.append(["exec → first visible paint (this page)", f"{velmar['paint_ms']:.0f} ms",
                     f"{present[best]:.0f} ms ({best})", f"{ratio:.2f}×", "≤1.05×",
                     "yes" if ratio <= 1.05 else "no"])
    return rows


def markdown(rows, header):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    return "\n".join(lines + ["| " + " | ".join(r) + " |" for r in rows])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true",
                        help="one round of 12 samples: a sanity check, not figures to report")
    parser.add_argument("--samples", type=int, help="samples per row per launch (default 30)")
    parser.add_argument("--rounds", type=int, help="launches per column (default 2)")
    parser.add_argument("--only", nargs="*", default=[],
                        help="columns whose name contains one of these words")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--out")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--no-chromium", action="store_true")
    parser.add_argument("--seed", type=int, default=32)
    parser.add_argument("--velmar-env", nargs="*", default=[], metavar="VARIABLE=VALUE",
                        help="columns of velmar with one of WebKit's variables set")
    parser.add_argument("--velmar-also", nargs="*", default=[], metavar="LABEL=PATH",
                        help="columns of other velmar-bench builds, to compare a change")
    options = parser.parse_args()
    if os.environ.get("VELMAR_BENCH_BUS") != "private":
        # The start-up benchmark's reasons: a bus of the run's own.
        os.environ["VELMAR_BENCH_BUS"] = "private"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable,
                                       os.path.abspath(__file__), *sys.argv[1:]])
    random.seed(options.seed)
    samples = options.samples or (12 if options.quick else 30)
    rounds = options.rounds or (1 if options.quick else 2)
    build = os.path.abspath(options.build)
    out = os.path.abspath(options.out or os.path.join(build, "latency"))
    if not options.no_build:
        startup.build_binaries(build, extra_targets=["velmar-input-probe"])
    paint_probe = os.path.join(build, "bench", "startup", "velmar-paint-probe")
    os.makedirs(out, exist_ok=True)

    plan = columns(build, not options.no_chromium, options.only, options.velmar_also,
                   options.velmar_env)
    names = [n for n, _, _ in plan]
    runs = {n: [] for n in names}
    failures = []
    began = time.monotonic()
    load_before = os.getloadavg()
    cpu_before = startup.cpu_times()
    xvfb = startup.Xvfb()
    site = startup.Site()
    site.show(PAGE)
    probe = InputProbe(os.path.join(build, "bench", "latency", "velmar-input-probe"), xvfb.display)
    try:
        # An uncounted first launch of velmar: it starts what the bus activates
        # on first use, and its web view's size is every column's.
        velmar = columns(build, False, [])[0]
        first = measure_launch(xvfb.display, site, paint_probe, probe, *velmar, None, 2)
        size = tuple(first["view"])
        for round_index in range(rounds):
            for name, command, env in startup.rotated(plan, round_index):
                def attempt():
                    return measure_launch(xvfb.display, site, paint_probe, probe, name, command,
                                          env, size, samples)
                result = startup.retried(f"round {round_index + 1} {name}", attempt, failures)
                runs[name].append(result)
                key, busy, click, typing = (stats(result[k]) for k in (
                    "key_ms", "busy_key_ms", "click_ms", "typing_ms"))
                print(f"round {round_index + 1} {name}: key {fmt(key)}, busy key {fmt(busy)}, "
                      f"click {fmt(click)}, typing {fmt(typing)}, "
                      f"{result['busy_fps']:.0f} frames/s, "
                      f"paint {result['paint_ms']:.0f} ms, RSS {result['rss_mib']:.0f} MiB, "
                      f"view {result['view']}", flush=True)
                time.sleep(0.5)
    finally:
        probe.stop()
        site.stop()
        xvfb.stop()
    cpu_after = startup.cpu_times()
    total, idle = cpu_after[0] - cpu_before[0], cpu_after[1] - cpu_before[1]
    machine = {"date": datetime.date.today().isoformat(), "kernel": platform.release(),
               "cores": os.cpu_count(), "cores_allowed": len(os.sched_getaffinity(0)),
               "rounds": rounds, "samples": samples, "failed_launches": failures,
               "load_before": load_before, "load_after": os.getloadavg(),
               "cpu_busy_percent": 100 * (1 - idle / total) if total else 0,
               "duration_s": time.monotonic() - began,
               "gpu_render_node": any(n.startswith("renderD") for n in
                                      (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []))}
    summary = summarise(runs)
    text = "\n\n".join([
        figures_table(summary),
        markdown(goals(summary), ["figure", "velmar", "reference", "ratio", "goal", "met"]),
        controls_table(summary)])
    note = (f"Measured {machine['date']} on {machine['cores_allowed']} of {machine['cores']} cores "
            f"({machine['kernel']}), under dbus-run-session; {rounds} launches per column, "
            f"{samples} keys, busy keys and clicks each per launch (medians, p95 in brackets); "
            f"load average {load_before[0]:.2f} before, {machine['load_after'][0]:.2f} after; "
            f"GPU render node: {'yes' if machine['gpu_render_node'] else 'no'}; run took "
            f"{machine['duration_s'] / 60:.1f} min.")
    print()
    print(text)
    print()
    print(note)
    with open(os.path.join(out, "latency.json"), "w") as raw:
        json.dump({"machine": machine, "summary": summary, "runs": runs}, raw, indent=1)
    with open(os.path.join(out, "latency.md"), "w") as md:
        md.write(text + "\n\n" + note + "\n")
    print(f"raw figures and tables in {out}")
    bad = [n for n, s in summary.items() if s["control_changed"]]
    if bad:
        print(f"METHOD FAULT: a key or click that changes nothing was seen as a change in {bad}")
        sys.exit(1)


if __name__ == "__main__":
    main()
