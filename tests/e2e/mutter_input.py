#!/usr/bin/python3
# A player's pointer and keys under mutter, through its RemoteDesktop D-Bus API: the compositor's own
# pointer, so window-manager moves and clicks behave as they do for a person (input sent into Xwayland
# would move only Xwayland's pointer). Actions run in order:
#   move X Y   put the pointer at screen point X,Y     by DX DY   move it by DX,DY
#   down / up  the left button    right  a right click  sleep S    wait S seconds
#   key SYM    press and release a key by its keysym (e.g. 0xff50 for Home)
import sys, time, dbus
bus = dbus.SessionBus()
rd = bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop')
path = dbus.Interface(rd, 'org.gnome.Mutter.RemoteDesktop').CreateSession()
s = dbus.Interface(bus.get_object('org.gnome.Mutter.RemoteDesktop', path), 'org.gnome.Mutter.RemoteDesktop.Session')
s.Start()
BTN_LEFT, BTN_RIGHT = 0x110, 0x111
args = sys.argv[1:]
i = 0
while i < len(args):
    a = args[i]
    if a == 'move':
        x, y = float(args[i+1]), float(args[i+2]); i += 3
        # To the desktop's origin first. A motion that would leave every monitor is held inside the
        # current one, so the pointer goes there in small steps, left and up in turns, crossing from
        # monitor to monitor where they touch.
        for _ in range(40):
            s.NotifyPointerMotionRelative(-100.0, 0.0)
            s.NotifyPointerMotionRelative(0.0, -100.0)
        time.sleep(0.05)
        s.NotifyPointerMotionRelative(x, y)
    elif a == 'by':
        s.NotifyPointerMotionRelative(float(args[i+1]), float(args[i+2])); i += 3
    elif a == 'down':
        s.NotifyPointerButton(BTN_LEFT, True); i += 1
    elif a == 'up':
        s.NotifyPointerButton(BTN_LEFT, False); i += 1
    elif a == 'right':
        s.NotifyPointerButton(BTN_RIGHT, True)
        time.sleep(0.05)
        s.NotifyPointerButton(BTN_RIGHT, False); i += 1
    elif a == 'sleep':
        time.sleep(float(args[i+1])); i += 2
    elif a == 'key':
        sym = int(args[i+1], 0); i += 2
        s.NotifyKeyboardKeysym(sym, True); s.NotifyKeyboardKeysym(sym, False)
    else:
        sys.exit('unknown action ' + a)
    time.sleep(0.05)
s.Stop()
