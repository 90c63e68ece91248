"""A stand-in for the desktop's notification service (the freedesktop
Notifications interface) on the session bus given by the environment.

It prints one JSON line per call it receives ({"ready": true} first, once it
owns the name) and reads commands on standard input: `click <id>` emits
ActionInvoked(id, "default"), `action <id> <key>` emits ActionInvoked(id, key),
`dismiss <id>` emits NotificationClosed(id, 2).
With `--markup` it advertises `body-markup`, as services that render markup do.
Runs under the system Python, which has the GObject bindings."""

import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
CAPABILITIES = ["actions", "body"] + (["body-markup"] if "--markup" in sys.argv else [])
PATH = "/org/freedesktop/Notifications"
INTERFACE = f"""<node><interface name="{NAME}">
<method name="Notify">
  <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
  <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
  <arg type="a{{sv}}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
</method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation">
  <arg type="s" direction="out"/><arg type="s" direction="out"/>
  <arg type="s" direction="out"/><arg type="s" direction="out"/>
</method>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""


def report(value):
    print(json.dumps(value), flush=True)


class Service:
    def __init__(self):
        self.connection = None
        self.last_id = 0
        self.info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        args = parameters.unpack()
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = args
            if replaces:
                notification_id = replaces
            else:
                self.last_id += 1
                notification_id = self.last_id
            report({"call": "Notify", "id": notification_id, "app": app, "replaces": replaces,
                    "summary": summary, "body": body, "actions": actions,
                    "desktop-entry": hints.get("desktop-entry", "")})
            invocation.return_value(GLib.Variant("(u)", (notification_id,)))
        elif method == "CloseNotification":
            report({"call": "CloseNotification", "id": args[0]})
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (CAPABILITIES,)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "velmar tests", "1", "1.2")))

    def on_bus(self, connection, name):
        self.connection = connection
        connection.register_object(PATH, self.info, self.on_call, None, None)

    def emit(self, signal, signature, values):
        self.connection.emit_signal(None, PATH, NAME, signal, GLib.Variant(signature, values))

    def on_command(self, channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        command, notification_id, *key = line.split()
        if command == "click":
            self.emit("ActionInvoked", "(us)", (int(notification_id), "default"))
        elif command == "action":
            self.emit("ActionInvoked", "(us)", (int(notification_id), key[0]))
        elif command == "dismiss":
            self.emit("NotificationClosed", "(uu)", (int(notification_id), 2))
        return True


service = Service()
Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, service.on_bus,
                 lambda *_: report({"ready": True}), lambda *_: sys.exit("name lost"))
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                  service.on_command)
loop = GLib.MainLoop()
loop.run()
