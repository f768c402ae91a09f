#!/usr/bin/python3
# A player's pointer under kwin, through its fake-input Wayland protocol (org_kde_kwin_fake_input): the
# compositor's own pointer, so window-manager moves and clicks behave as they do for a person (input sent
# into Xwayland would move only Xwayland's pointer). The protocol is spoken on the wire directly, so no
# Wayland bindings are needed. Actions run in order, as mutter_input.py takes them:
#   move X Y   put the pointer at screen point X,Y     by DX DY   move it by DX,DY
#   down / up  the left button    right  a right click  sleep S    wait S seconds
import struct
import sys
import time

from wayland_wire import Wayland, fixed, string

BTN_LEFT, BTN_RIGHT = 0x110, 0x111
# Requests of org_kde_kwin_fake_input, by opcode.
AUTHENTICATE, POINTER_MOTION, BUTTON, POINTER_MOTION_ABSOLUTE = 0, 1, 2, 9
ABSOLUTE_SINCE = 3


wl = Wayland()
fake, version = wl.bind('org_kde_kwin_fake_input', 4)
if version < ABSOLUTE_SINCE:
    sys.exit('org_kde_kwin_fake_input version %d has no absolute motion' % version)
wl.send(fake, AUTHENTICATE, string('e2e') + string('a test drives the pointer'))


def button(code, pressed):
    wl.send(fake, BUTTON, struct.pack('<II', code, 1 if pressed else 0))


args = sys.argv[1:]
i = 0
while i < len(args):
    a = args[i]
    if a == 'move':
        wl.send(fake, POINTER_MOTION_ABSOLUTE, fixed(float(args[i + 1])) + fixed(float(args[i + 2])))
        i += 3
    elif a == 'by':
        wl.send(fake, POINTER_MOTION, fixed(float(args[i + 1])) + fixed(float(args[i + 2])))
        i += 3
    elif a == 'down':
        button(BTN_LEFT, True)
        i += 1
    elif a == 'up':
        button(BTN_LEFT, False)
        i += 1
    elif a == 'right':
        button(BTN_RIGHT, True)
        wl.roundtrip()
        time.sleep(0.05)
        button(BTN_RIGHT, False)
        i += 1
    elif a == 'sleep':
        time.sleep(float(args[i + 1]))
        i += 2
    else:
        sys.exit('unknown action ' + a)
    wl.roundtrip()
    time.sleep(0.05)
