"""Owns a bus name on the session bus given by the environment, as a program
other than velmar would: on the name's object path it answers the generic
application interface's Activate, and nothing of velmar's own. Prints "ready"
once it owns the name, then the name of each method it answered.
Runs under the system Python, which has the GObject bindings."""

import sys

from gi.repository import Gio, GLib

NAME = sys.argv[1]
PATH = "/" + NAME.replace(".", "/")
INTERFACE = """<node><interface name="org.gtk.Application">
<method name="Activate"><arg type="a{sv}" direction="in"/></method>
</interface></node>"""


def on_call(connection, sender, path, interface, method, parameters, invocation):
    print(method, flush=True)
    invocation.return_value(None)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object(PATH, info, on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus,
                 lambda *_: print("ready", flush=True), lambda *_: sys.exit("name lost"))
GLib.MainLoop().run()
