"""Invoke round trip benchmark: a refused `plugin:window|set_title` from a real
page against a bare POST to a custom scheme that answers at once, in the same
run and the same web view (the bridge host, under Xvfb).

For each kind it reports the sequential cost per call, the throughput with 64
calls in flight, and the CPU time the host and its web processes spend per
call (which, unlike wall time, hardly moves with other load on the machine).
Targets: the refused invoke costs at most 1.10x the bare POST and keeps at
least 0.9x its throughput.

usage: invoke_bench.py <bridge host binary> [--rounds N] [--json FILE]"""

import argparse
import glob
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
from harness import ORIGIN, PageServer, ShellProcess, Xvfb  # noqa: E402

SEQUENTIAL_CALLS = 200
IN_FLIGHT_CALLS = 1280

# Rounds alternate the order of the two kinds so drift in the machine's load
# hits both alike. Every phase is framed by marks; the driver reads the CPU
# clocks at each mark while the page sleeps.
PAGE = r"""<!doctype html><meta charset=utf-8><title>bench</title><body><script>
const internals = window.__DESKHOST_INTERNALS__;
const report = (name, value) =>
  fetch('/report/' + name, {method: 'POST', body: JSON.stringify(value)});
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mark = async () => { await report('mark', 0); await sleep(100); };
const kinds = {
  invoke: () => internals.invoke('plugin:window|set_title', {title: 'velmar'}).then(
    () => { throw new Error('the invoke was not refused'); },
    (e) => { if (e !== 'Command plugin:window|set_title not allowed by ACL') throw new Error(e); }),
  bare: () => fetch('echo://localhost/', {method: 'POST', body: '{"title":"velmar"}',
                                          headers: {'Content-Type': 'application/json'}})
    .then((r) => r.text()),
};
async function inFlight(call, total, width) {
  let started = 0;
  const worker = async () => { while (started < total) { ++started; await call(); } };
  await Promise.all(Array.from({length: width}, worker));
}
(async () => {
  for (const call of Object.values(kinds)) for (let i = 0; i < 300; ++i) await call();
  const results = [];
  for (let r = 0; r < ROUNDS; ++r) {
    for (const name of r % 2 ? ['bare', 'invoke'] : ['invoke', 'bare']) {
      await mark();
      let start = performance.now();
      for (let i = 0; i < SEQUENTIAL; ++i) await kinds[name]();
      const sequentialUs = (performance.now() - start) * 1000 / SEQUENTIAL;
      await mark();
      start = performance.now();
      await inFlight(kinds[name], IN_FLIGHT, 64);
      const perSecond = IN_FLIGHT / ((performance.now() - start) / 1000);
      await mark();
      results.push({name, sequentialUs, perSecond});
    }
  }
  report('results', results);
})().catch((e) => report('failure', String(e)));
</script></body>"""


def cpu_ns(root):
    """CPU time of `root` and its child processes (the web processes), all threads."""
    pids = [root]
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                if int(f.read().rsplit(")", 1)[1].split()[1]) == root:
                    pids.append(int(stat.split("/")[2]))
        except (OSError, ValueError, IndexError):
            continue
    total = 0
    for pid in pids:
        for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(path) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError):
                continue
    return total


def run(host, rounds):
    xvfb = Xvfb()
    server = PageServer()
    shell = None
    try:
        server.page("/", PAGE.replace("ROUNDS", str(rounds))
                    .replace("SEQUENTIAL", str(SEQUENTIAL_CALLS))
                    .replace("IN_FLIGHT", str(IN_FLIGHT_CALLS)))
        shell = ShellProcess(xvfb.display, binary=host, args=(ORIGIN + "/",))
        clocks = []
        for count in range(1, 3 * 2 * rounds + 1):
            try:
                server.report("mark", timeout=120, count=count)
            except AssertionError:
                failure = server.reports_named("failure")
                raise SystemExit(f"benchmark page failed: {failure or shell.error_output()}")
            clocks.append(cpu_ns(shell.pid))
        results = server.report("results", timeout=60)
    finally:
        if shell:
            shell.cleanup()
        server.stop()
        xvfb.stop()
    for i, result in enumerate(results):
        result["sequentialCpuUs"] = (clocks[3 * i + 1] - clocks[3 * i]) / 1000 / SEQUENTIAL_CALLS
        result["inFlightCpuUs"] = (clocks[3 * i + 2] - clocks[3 * i + 1]) / 1000 / IN_FLIGHT_CALLS
    return results


def summarise(results):
    """Medians and ratios of the runs; the ratios are invoke / bare."""
    summary = {}
    for measure in ("sequentialUs", "perSecond", "sequentialCpuUs", "inFlightCpuUs"):
        medians = {kind: statistics.median(r[measure] for r in results if r["name"] == kind)
                   for kind in ("invoke", "bare")}
        summary[measure] = {"refused_invoke": round(medians["invoke"], 1),
                            "bare_post": round(medians["bare"], 1),
                            "ratio": round(medians["invoke"] / medians["bare"], 3)}
    # The fastest tenth shows the cost with the least interference from other load.
    low = {kind: sorted(r["sequentialUs"] for r in results if r["name"] == kind)
           [len(results) // 20] for kind in ("invoke", "bare")}
    summary["sequentialUsP10"] = {"refused_invoke": round(low["invoke"], 1),
                                  "bare_post": round(low["bare"], 1),
                                  "ratio": round(low["invoke"] / low["bare"], 3)}
    summary["targets_met"] = (summary["sequentialUs"]["ratio"] <= 1.10 and
                              summary["perSecond"]["ratio"] >= 0.9)
    return summary


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--json")
    options = parser.parse_args()

    results = run(os.path.abspath(options.host), options.rounds)
    summary = summarise(results)

    labels = {
        "sequentialUs": f"sequential round trip, us (median of {options.rounds} x "
                        f"{SEQUENTIAL_CALLS}); target ratio <= 1.10",
        "perSecond": f"throughput with 64 in flight, calls/s (median of {options.rounds} x "
                     f"{IN_FLIGHT_CALLS}); target ratio >= 0.90",
        "sequentialUsP10": "sequential round trip, us, 10th percentile of the batches",
        "sequentialCpuUs": "CPU per call, sequential, us (host and web processes)",
        "inFlightCpuUs": "CPU per call, 64 in flight, us (host and web processes)",
    }
    for measure, label in labels.items():
        row = summary[measure]
        print(f"{label}\n  refused invoke {row['refused_invoke']}, bare POST {row['bare_post']}, "
              f"ratio {row['ratio']}")
    print("targets met" if summary["targets_met"] else "targets NOT met")
    if options.json:
        with open(options.json, "w") as out:
            json.dump({"summary": summary, "runs": results}, out, indent=2)


if __name__ == "__main__":
    main()
