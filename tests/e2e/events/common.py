"""Shared by the events and window-script tests: the page helpers and the
two shells (the product under its empty grant, the events host under a grant
that allows the event commands)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import ShellTestCase  # noqa: E402,F401

# Built with the tests; a run without it is a broken run, not a skip.
EVENTS_HOST = os.environ["VELMAR_E2E_EVENTS_HOST"]

# `report(name, value)` posts to the page server; `settle` turns a promise
# into {ok} or {err}; `until` polls a condition for up to `ms`.
HELPERS = """
const I = window.__DESKHOST_INTERNALS__;
const report = (name, value) =>
  fetch('/report/' + name, { method: 'POST', body: JSON.stringify(value) });
const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(test, ms = 5000) {
  for (let waited = 0; !test() && waited < ms; waited += 20) await sleep(20);
  return test();
}
const listen = (event, target, callback) =>
  I.invoke('plugin:event|listen', { event, target, handler: I.transformCallback(callback) });
const reasons = [];
window.addEventListener('unhandledrejection', (e) => reasons.push(e.reason));
"""


def page(body, script):
    """A page whose module script runs after the helpers; failures are reported."""
    return ("<!doctype html><meta charset=utf-8><title>page</title><body style='margin:0'>"
            f"{body}<script>{HELPERS}\n(async () => {{ {script} }})()"
            ".catch((e) => report('failure', String(e)));</script></body>")
