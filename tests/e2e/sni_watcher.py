#!/usr/bin/python3
"""A StatusNotifierWatcher for tests, on the session bus it is started on.

  sni_watcher.py serve LOG [--no-host] [--never-answer]
      Owns org.kde.StatusNotifierWatcher, says a host is registered (unless --no-host) and appends a line
      "registered SERVICE PATH" to LOG for every item that registers, "ready" once it owns its name.
      With --never-answer it records registrations but never answers them (a hung tray host).
  sni_watcher.py activate
      Calls Activate(0, 0) on the most recently registered item, as a host does on a left click.
  sni_watcher.py menu
      Prints the labels of the item's exported menu, one a line, as "ID LABEL".
  sni_watcher.py click ID
      Sends the menu event "clicked" for the menu item ID, as a host does when the user chooses it.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
PROPS = "org.freedesktop.DBus.Properties"


class Watcher(dbus.service.Object):
    def __init__(self, bus, log, host, answer):
        super().__init__(bus, WATCHER_PATH)
        self.log = log
        self.host = host
        self.answer = answer
        self.items = []

    def write(self, line):
        with open(self.log, "a") as out:
            out.write(line + "\n")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def RegisterStatusNotifierItem(self, service, sender=None, reply=None, error=None):
        # An item gives either its bus name or its object path; the path goes with the caller's name.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        self.items.append(name + path)
        self.write("registered %s %s" % (name, path))
        if self.answer:
            reply()
            self.StatusNotifierItemRegistered(name + path)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
            "ProtocolVersion": dbus.Int32(0),
        }


def last_item(bus):
    watcher = bus.get_object(WATCHER, WATCHER_PATH)
    items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPS)
    if not items:
        sys.exit("no item registered")
    item = str(items[-1])
    slash = item.index("/")
    return bus.get_object(item[:slash], item[slash:])


def menu_object(bus):
    item = last_item(bus)
    path = item.Get(ITEM, "Menu", dbus_interface=PROPS)
    return bus.get_object(item.bus_name, path)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    command = sys.argv[1]
    if command == "serve" and len(sys.argv) >= 3:
        DBusGMainLoop(set_as_default=True)
        bus = dbus.SessionBus()
        watcher = Watcher(bus, sys.argv[2], "--no-host" not in sys.argv[3:], "--never-answer" not in sys.argv[3:])
        name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
        watcher.write("ready")
        GLib.MainLoop().run()
        del name
    elif command == "activate":
        last_item(dbus.SessionBus()).Activate(0, 0, dbus_interface=ITEM)
    elif command == "menu":
        menu = menu_object(dbus.SessionBus())
        _, layout = menu.GetLayout(0, -1, ["label"], dbus_interface="com.canonical.dbusmenu")
        for child in layout[2]:
            print("%d %s" % (child[0], child[1].get("label", "")))
    elif command == "click" and len(sys.argv) == 3:
        menu = menu_object(dbus.SessionBus())
        menu.Event(int(sys.argv[2]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface="com.canonical.dbusmenu")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
