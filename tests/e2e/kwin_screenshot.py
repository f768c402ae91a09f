#!/usr/bin/python3
# A screenshot of a rectangle of kwin's desktop as the compositor shows it (windows stacked and
# composited), through its ScreenShot2 D-Bus API; kwin must run with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1.
# Usage: kwin_screenshot.py X Y W H OUT.png
import os
import subprocess
import sys
import tempfile
import threading

import dbus

x, y, w, h = (int(v) for v in sys.argv[1:5])
out = sys.argv[5]
# QImage formats that are 32-bit B, G, R, A in memory on this little-endian machine.
BGRA_FORMATS = {4, 5, 6}  # RGB32, ARGB32, ARGB32_Premultiplied

bus = dbus.SessionBus()
shots = dbus.Interface(bus.get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2'), 'org.kde.KWin.ScreenShot2')
read_end, write_end = os.pipe()
chunks = []


def drain():  # the image comes through the pipe while, or after, the call answers
    with os.fdopen(read_end, 'rb') as pipe:
        chunks.append(pipe.read())


reader = threading.Thread(target=drain)
reader.start()
result = shots.CaptureArea(x, y, dbus.UInt32(w), dbus.UInt32(h), dbus.Dictionary({}, signature='sv'),
                           dbus.types.UnixFd(write_end))
os.close(write_end)
reader.join(30)
if reader.is_alive():
    sys.exit('kwin sent no image')
data = chunks[0]
width, height, stride, fmt = (int(result[k]) for k in ('width', 'height', 'stride', 'format'))
if fmt not in BGRA_FORMATS:
    sys.exit('unexpected image format %d' % fmt)
if len(data) < stride * height:
    sys.exit('short image: %d bytes for %dx%d' % (len(data), width, height))
rows = b''.join(data[r * stride:r * stride + width * 4] for r in range(height))
with tempfile.NamedTemporaryFile(suffix='.bgra') as raw:
    raw.write(rows)
    raw.flush()
    # Opaque pixels: the alpha of a composited desktop says nothing a player sees.
    subprocess.run(['convert', '-size', '%dx%d' % (width, height), '-depth', '8', 'bgra:' + raw.name,
                    '-alpha', 'off', out], check=True)
