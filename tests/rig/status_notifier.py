"""The D-Bus side of a notification area, for the end-to-end cases, on the session bus.

    status_notifier.py watcher FILE   owns org.kde.StatusNotifierWatcher with a host registered, as
                                      a panel does, and appends each item that registers to FILE,
                                      one service name a line; runs until it is stopped
    status_notifier.py item SERVICE   prints what a panel shows of the item SERVICE: its icon's
                                      sizes, the colours of the largest, its tool tip, its status
"""

import sys

import dbus
import dbus.service

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"

# Qt reads the watcher's properties through its introspection, so they are declared here as well.
INTROSPECTION = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
</node>"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.log = log
        self.items = []

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item may name itself by its path alone; then the sender is its service.
        if service.startswith("/"):
            service = sender
        self.items.append(service)
        with open(self.log, "a", encoding="utf-8") as log:
            log.write(service + "\n")
        self.StatusNotifierItemRegistered(service)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }


def watch(log):
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus, log)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    GLib.MainLoop().run()
    del watcher, name


def describe(service):
    item = dbus.SessionBus().get_object(service, "/StatusNotifierItem")
    properties = item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
    pixmaps = properties["IconPixmap"]
    sizes = sorted((int(width), int(height)) for width, height, _ in pixmaps)
    width, height, data = max(pixmaps, key=lambda pixmap: int(pixmap[0]) * int(pixmap[1]))
    data = bytes(data)
    colours = {data[i : i + 4] for i in range(0, len(data), 4)}
    tip = properties["ToolTip"]
    print("sizes", " ".join(f"{w}x{h}" for w, h in sizes))
    print("colours", len(colours), f"{int(width)}x{int(height)}")
    print("tip", str(tip[2]))
    print("status", str(properties["Status"]))


if __name__ == "__main__":
    if sys.argv[1:2] == ["watcher"] and len(sys.argv) == 3:
        watch(sys.argv[2])
    elif sys.argv[1:2] == ["item"] and len(sys.argv) == 3:
        describe(sys.argv[2])
    else:
        sys.exit(__doc__)
