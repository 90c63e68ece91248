"""Prints, as JSON, the accessibility tree (AT-SPI) of the application whose
process id is the first argument: one [depth, role, name, showing] row per
node, in document order. Web content is entered only with `--page`. Prints
null while no such application is registered. Run on the bus of the
application under test.

With `--states`, each row gets a fifth member: the names of the node's states
among "default" and "focused". With `--press NAME`, instead of printing the
tree, it carries out the first action of the first showing push button named
NAME and prints true (false when there is none)."""

import json
import sys

import pyatspi

# The page's own tree lives in the web process: slow to walk, so only on request.
SKIPPED = set() if "--page" in sys.argv[2:] else {"document web", "document frame", "embedded"}


STATES = {"default": pyatspi.STATE_IS_DEFAULT, "focused": pyatspi.STATE_FOCUSED}


def walk(node, depth, rows, states=False):
    role = node.getRoleName()
    state = node.getState()
    showing = state.contains(pyatspi.STATE_SHOWING)
    row = [depth, role, node.name or "", showing]
    if states:
        row.append([name for name, value in STATES.items() if state.contains(value)])
    rows.append(row)
    if role in SKIPPED:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, rows, states)


def press(node, name):
    state = node.getState()
    if (node.getRoleName() == "push button" and node.name == name
            and state.contains(pyatspi.STATE_SHOWING)):
        node.queryAction().doAction(0)
        return True
    if node.getRoleName() in SKIPPED:
        return False
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None and press(child, name):
            return True
    return False


def main():
    pid = int(sys.argv[1])
    states = "--states" in sys.argv[2:]
    pressed = sys.argv[sys.argv.index("--press") + 1] if "--press" in sys.argv else None
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                if pressed is not None:
                    print(json.dumps(press(app, pressed)))
                    return
                rows = []
                walk(app, 0, rows, states)
                print(json.dumps(rows))
                return
        except Exception:  # an application that went away meanwhile
            continue
    print("null")


main()
