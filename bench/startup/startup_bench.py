"""Start-up and memory benchmark: velmar against a bare floor program and, when
installed, a Chromium app window, side by side in one run under a private Xvfb
and a loopback page server.

For every launch: start -> page load event, start -> first visible paint of
the page on the X screen, and RSS and PSS of the program with all its child
processes 2 s after the load event. Launches are interleaved (one of each
column per round) so drift in the machine's load hits every column alike.

usage: startup_bench.py [--launches N] [--build DIR] [--out DIR] [--rendering]

Prints a table with the ratios velmar/best floor and velmar/Chromium and
writes startup.json (raw figures) and startup.png (chart) into --out."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
PORT = 46180  # must match VELMAR_BENCH_PORT of the build
os.environ["VELMAR_E2E_PORT"] = str(PORT)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import PageServer, Xvfb  # noqa: E402

URL = f"http://127.0.0.1:{PORT}/"
COLOUR = "2a6fdb"  # the page's background: its first paint shows as this colour
SETTLE_S = 2.0     # memory is read this long after the load event
PAGE = """<!doctype html><html lang=en><meta charset=utf-8><title>velmar</title>
<style>html,body{margin:0;height:100%;background:#COLOUR;color:#fff;font:16px sans-serif}
main{padding:48px}</style>
<body><main><h1>velmar</h1><p>Start-up benchmark page.</p></main>
<script>addEventListener('load', () => fetch('/report/load',
  {method: 'POST', body: JSON.stringify(Date.now())}));</script></body></html>
""".replace("COLOUR", COLOUR)

CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-quic", "--window-size=1280,820",
                  "--window-position=160,90"]


def columns(build, rendering):
    """(name, command for a fresh home, extra environment) of every column."""
    floor = os.path.join(build, "bench", "startup", "velmar-bench-floor")
    velmar = os.path.join(build, "bench", "startup", "velmar-bench")
    result = [("floor", lambda home: [floor, URL], {}),
              ("floor, software", lambda home: [floor, "--software", URL], {})]
    if rendering:
        # WebKit's own switches, on top of its default (accelerated) policy.
        result += [("floor, no DMA-BUF", lambda home: [floor, URL],
                    {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}),
                   ("floor, CPU rendering", lambda home: [floor, URL],
                    {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"})]
    result.append(("velmar", lambda home: [velmar], {}))
    chromium = shutil.which("chromium")
    if chromium:
        result.append(("Chromium --app", lambda home: [
            chromium, *CHROMIUM_FLAGS, f"--user-data-dir={home}/profile", f"--app={URL}"], {}))
    return result


def build_binaries(build):
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVELMAR_BUILD_TESTS=OFF", f"-DVELMAR_BENCH_PORT={PORT}"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "velmar-bench",
                    "velmar-bench-floor", "velmar-paint-probe"], check=True)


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


def cpu_times():
    with open("/proc/stat") as stat:
        fields = [int(v) for v in stat.readline().split()[1:]]
    idle = fields[3] + fields[4]
    return sum(fields), idle


def launch(display, server, name, command, extra_env, probe):
    home = tempfile.mkdtemp(prefix="velmar-bench-home-")
    config = os.path.join(home, ".config")
    os.makedirs(config)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "DISPLAY": display,
           "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_RUNTIME_DIR": home,
           "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11", "LANG": "C.UTF-8", **extra_env}
    server.reports.clear()
    errors = open(os.path.join(home, "stderr.log"), "w+")
    process = subprocess.Popen([probe, COLOUR, *command(home)], env=env, cwd=home,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=errors, text=True, start_new_session=True)
    try:
        first = process.stdout.readline().split()
        if len(first) != 2 or first[0] != "start":
            process.wait(30)
            errors.seek(0)
            raise RuntimeError(f"{name}: the probe did not start it: {errors.read()[-500:]}")
        start = int(first[1])
        pid = int(process.stdout.readline().split()[1])
        loaded_ms = server.report("load", timeout=60)
        # The load report can come before the paint: memory waits for both.
        line = process.stdout.readline().split()
        if not line or line[0] != "paint":
            raise RuntimeError(f"{name}: no paint seen")
        paint = int(line[1])
        time.sleep(max(0.0, loaded_ms / 1000 + SETTLE_S - time.time()))
        total, processes = memory(pid)
    finally:
        try:
            os.killpg(process.pid, 9)
        except ProcessLookupError:
            pass
        process.wait(30)
        process.stdout.close()
        errors.close()
        shutil.rmtree(home, ignore_errors=True)
    return {"load_ms": loaded_ms - start / 1e6, "paint_ms": (paint - start) / 1e6,
            "rss_mib": total["rss"] / 1024, "pss_mib": total["pss"] / 1024,
            "processes": processes}


def summarise(runs, key):
    values = [run[key] for run in runs]
    return {"median": statistics.median(values), "min": min(values), "max": max(values)}


MEASURES = [("load_ms", "start → page load event, ms"),
            ("paint_ms", "start → first visible paint, ms"),
            ("rss_mib", "RSS, all processes, 2 s after load, MiB"),
            ("pss_mib", "PSS, all processes, MiB")]


def table(summary, names):
    floors = [n for n in names if n.startswith("floor")]
    chromium = next((n for n in names if n.startswith("Chromium")), None)
    header = ["", *names, "velmar / best floor"] + (["velmar / Chromium"] if chromium else [])
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for key, label in MEASURES:
        cells = [label]
        for name in names:
            s = summary[name][key]
            cells.append(f"{s['median']:.0f} ({s['min']:.0f}–{s['max']:.0f})")
        velmar = summary["velmar"][key]["median"]
        best = min(summary[n][key]["median"] for n in floors)
        cells.append(f"{velmar / best:.2f}×")
        if chromium:
            cells.append(f"{velmar / summary[chromium][key]['median']:.2f}×")
        lines.append("| " + " | ".join(cells) + " |")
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launches", type=int, default=10)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--out")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--rendering", action="store_true",
                        help="also measure WebKit's rendering switches on the floor")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    out = os.path.abspath(options.out or os.path.join(build, "startup"))
    if not options.no_build:
        build_binaries(build)
    probe = os.path.join(build, "bench", "startup", "velmar-paint-probe")
    os.makedirs(out, exist_ok=True)

    plan = columns(build, options.rendering)
    names = [name for name, _, _ in plan]
    runs = {name: [] for name in names}
    failures = []
    xvfb = Xvfb()
    server = PageServer()
    server.page("/", PAGE)
    load_before = os.getloadavg()
    cpu_before = cpu_times()
    try:
        for round_index in range(options.launches):
            # Rotate the order each round: no column always goes first.
            shift = round_index % len(plan)
            for name, command, extra_env in plan[shift:] + plan[:shift]:
                # A launch that fails (a busy machine can starve one) is tried
                # once more; a second failure ends the run.
                try:
                    result = launch(xvfb.display, server, name, command, extra_env, probe)
                except (RuntimeError, AssertionError) as failure:
                    print(f"round {round_index + 1} {name}: {failure}; trying again", flush=True)
                    failures.append(str(failure))
                    time.sleep(2)
                    result = launch(xvfb.display, server, name, command, extra_env, probe)
                runs[name].append(result)
                print(f"round {round_index + 1} {name}: load {result['load_ms']:.0f} ms, paint "
                      f"{result['paint_ms']:.0f} ms, RSS {result['rss_mib']:.0f} MiB, "
                      f"PSS {result['pss_mib']:.0f} MiB", flush=True)
                time.sleep(0.5)
    finally:
        server.stop()
        xvfb.stop()
    cpu_after = cpu_times()
    total, idle = cpu_after[0] - cpu_before[0], cpu_after[1] - cpu_before[1]
    machine = {"cores": os.cpu_count(), "launches": options.launches, "failed_launches": failures,
               "load_before": load_before, "load_after": os.getloadavg(),
               "cpu_busy_percent": 100 * (1 - idle / total) if total else 0,
               "gpu_render_node": any(n.startswith("renderD") for n in
                                      (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []))}
    summary = {name: {key: summarise(runs[name], key) for key, _ in MEASURES} for name in names}

    text = table(summary, names)
    print()
    print(text)
    print(f"\nmachine: {machine['cores']} cores, load average {machine['load_before'][0]:.2f} "
          f"before, {machine['load_after'][0]:.2f} after; CPU busy "
          f"{machine['cpu_busy_percent']:.0f}% during the run (the launches included); "
          f"GPU render node: {'yes' if machine['gpu_render_node'] else 'no'}")
    with open(os.path.join(out, "startup.json"), "w") as raw:
        json.dump({"machine": machine, "summary": summary, "runs": runs}, raw, indent=1)
    with open(os.path.join(out, "startup.md"), "w") as markdown:
        markdown.write(text + "\n")
    chart(summary, names, machine, os.path.join(out, "startup.png"))
    print(f"raw figures, table and chart in {out}")


if __name__ == "__main__":
    main()
