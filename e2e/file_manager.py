#!/usr/bin/python3
# A file manager of our own for the reveal tests: it owns org.freedesktop.FileManager1 on the session bus and
# appends the URIs of every ShowItems call, one a line, to the file named on the command line.
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    """<node><interface name="org.freedesktop.FileManager1">
      <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    </interface></node>"""
).interfaces[0]
log = sys.argv[1]


def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
    if method != "ShowItems":
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
        return
    uris, _startup = parameters.unpack()
    with open(log, "a", encoding="utf-8") as out:
        out.writelines(uri + "\n" for uri in uris)
    invocation.return_value(None)


def on_bus(connection, _name):
    connection.register_object("/org/freedesktop/FileManager1", INTERFACE, on_call, None, None)


def on_name(_connection, _name):
    print("ready", flush=True)


def on_lost(_connection, _name):
    sys.exit("could not own org.freedesktop.FileManager1")


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
GLib.MainLoop().run()
