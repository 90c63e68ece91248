"""Prints, as JSON, the accessibility tree (AT-SPI) of the application whose
process id is the first argument: one [depth, role, name, showing] row per
node, in document order. Web content is entered only with --page as the second
argument. Prints null while no such application is registered. Run on the bus
of the application under test."""

import json
import sys

import pyatspi

# The page's own tree lives in the web process: slow to walk, so only on request.
SKIPPED = set() if sys.argv[2:] == ["--page"] else {"document web", "document frame", "embedded"}


def walk(node, depth, rows):
    role = node.getRoleName()
    showing = node.getState().contains(pyatspi.STATE_SHOWING)
    rows.append([depth, role, node.name or "", showing])
    if role in SKIPPED:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, rows)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                rows = []
                walk(app, 0, rows)
                print(json.dumps(rows))
                return
        except Exception:  # an application that went away meanwhile
            continue
    print("null")


main()
