"""Stand-ins for the rest of the desktop on the session bus given by the
environment: a file manager (org.freedesktop.FileManager1) and a dock that
watches the launcher signal (com.canonical.Unity.LauncherEntry).

It prints one JSON line per call or signal it receives ({"ready": true} first,
once it owns its name and listens) and ends when its standard input closes.
With `--no-file-manager` it only watches. Runs under the system Python, which
has the GObject bindings."""

import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"
INTERFACE = f"""<node><interface name="{NAME}">
<method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
<method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
<method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""


def report(value):
    print(json.dumps(value), flush=True)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    uris, startup = parameters.unpack()
    report({"call": method, "uris": uris})
    invocation.return_value(None)


def on_launcher(connection, sender, path, interface, signal, parameters):
    app, properties = parameters.unpack()
    report({"signal": signal, "app": app, **properties})


def on_bus(connection, name=None):
    connection.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                Gio.DBusSignalFlags.NONE, on_launcher)
    if "--no-file-manager" in sys.argv:
        report({"ready": True})
        return
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object(PATH, info, on_call, None, None)


def on_input(channel, condition):
    if not channel.readline():
        loop.quit()
        return False
    return True


if "--no-file-manager" in sys.argv:
    on_bus(Gio.bus_get_sync(Gio.BusType.SESSION))
else:
    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda *_: report({"ready": True}), lambda *_: sys.exit("name lost"))
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
loop = GLib.MainLoop()
loop.run()
