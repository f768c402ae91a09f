#!/usr/bin/python3
# Lays out mutter's two virtual monitors as a player's desk may have them: the second monitor at the
# desktop's origin and the primary one right of it and lower, so the primary does not start at 0,0.
# Prints the primary monitor's rectangle as "X Y W H".
import sys
import dbus

PRIMARY_X, PRIMARY_Y = int(sys.argv[1]), int(sys.argv[2])
bus = dbus.SessionBus()
config = dbus.Interface(bus.get_object('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig'),
                        'org.gnome.Mutter.DisplayConfig')
serial, monitors, _, _ = config.GetCurrentState()
current = []
for spec, modes, _ in monitors:
    mode = next(m for m in modes if m[6].get('is-current', False))
    current.append((spec[0], mode[0], int(mode[1]), int(mode[2])))
if len(current) != 2:
    sys.exit('expected two monitors, found %d' % len(current))
(primary, primary_mode, pw, ph), (other, other_mode, ow, oh) = current
logical = [
    (dbus.Int32(0), dbus.Int32(0), dbus.Double(1.0), dbus.UInt32(0), False,
     [(other, other_mode, dbus.Dictionary({}, signature='sv'))]),
    (dbus.Int32(PRIMARY_X), dbus.Int32(PRIMARY_Y), dbus.Double(1.0), dbus.UInt32(0), True,
     [(primary, primary_mode, dbus.Dictionary({}, signature='sv'))]),
]
config.ApplyMonitorsConfig(serial, dbus.UInt32(1), logical, dbus.Dictionary({}, signature='sv'))
print(PRIMARY_X, PRIMARY_Y, pw, ph)
