#!/usr/bin/python3
# Lays out kwin's two virtual outputs as a player's desk may have them: the second output at the desktop's
# origin and the primary one right of it and lower, so the primary does not start at 0,0. Through kwin's
# output management Wayland protocol (kde_output_management_v2), as the display settings do.
# Usage: kwin_outputs.py PRIMARY_X PRIMARY_Y
import struct
import sys
import time

from wayland_wire import Wayland, read_string

# kde_output_device_v2 event and kde_output_configuration_v2 requests and events, by opcode.
DEVICE_NAME = 14
POSITION, APPLY, SET_PRIMARY_OUTPUT, SET_PRIORITY = 3, 5, 10, 11
APPLIED, FAILED = 0, 1

primary_x, primary_y = int(sys.argv[1]), int(sys.argv[2])
wl = Wayland()
names = {}
outcome = []


def on_event(obj, opcode, payload):
    if obj in names and opcode == DEVICE_NAME:
        names[obj] = read_string(payload, 0)[0]
    elif obj == configuration and opcode in (APPLIED, FAILED):
        outcome.append(opcode)


configuration = None
wl.handler = on_event
devices = wl.bind_all('kde_output_device_v2', 2)
for device, _ in devices:
    names[device] = None
management, version = wl.bind('kde_output_management_v2', 3)
wl.roundtrip()
if len(devices) != 2 or None in names.values():
    sys.exit('expected two named outputs, found %s' % list(names.values()))
other, primary = sorted(names, key=names.get)
configuration = wl.new_id()
wl.send(management, 0, struct.pack('<I', configuration))  # create_configuration
wl.send(configuration, POSITION, struct.pack('<Iii', other, 0, 0))
wl.send(configuration, POSITION, struct.pack('<Iii', primary, primary_x, primary_y))
if version >= 3:
    wl.send(configuration, SET_PRIORITY, struct.pack('<II', primary, 1))
    wl.send(configuration, SET_PRIORITY, struct.pack('<II', other, 2))
else:
    wl.send(configuration, SET_PRIMARY_OUTPUT, struct.pack('<I', primary))
wl.send(configuration, APPLY, b'')
deadline = time.time() + 10
while not outcome and time.time() < deadline:
    wl.roundtrip()
    time.sleep(0.05)
if outcome != [APPLIED]:
    sys.exit('kwin did not apply the output layout')
print(names[primary])
