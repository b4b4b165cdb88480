# Watches the picture of a playing source: sends the keys to the window with xdotool, then
# reads the picture's rectangle from the X server every few milliseconds for a while and
# prints, in the order they showed, the bright column band of each distinct picture as
# "band FIRST LAST" (columns relative to the rectangle), one line per change. Each picture
# that showed is also written as OUT_<n>.png.
# It stops after MOST changes, when the first picture shows again after others, or when the
# time is up.
# Usage: player_watch.py X Y W H SECONDS WINDOW KEYS OUT MOST
import subprocess
import sys
import time

import numpy as np
from PIL import Image
from Xlib import X, display

x, y, w, h = (int(v) for v in sys.argv[1:5])
seconds = float(sys.argv[5])
window, keys, out, most = sys.argv[6], sys.argv[7], sys.argv[8], int(sys.argv[9])

d = display.Display()
root = d.screen().root


def grab():
    raw = root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    return np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 4)[:, :, 2::-1]  # BGRX to RGB


def band(rgb):
    # The band is the brightest part of every frame: columns above the middle of the profile.
    profile = rgb.mean(axis=(0, 2))
    if profile.max() - profile.min() < 16:
        return None
    bright = np.nonzero(profile > (profile.max() + profile.min()) / 2)[0]
    return (int(bright[0]), int(bright[-1])) if len(bright) else None


subprocess.run(["xdotool", "key", "--window", window, keys], check=True)
end = time.monotonic() + seconds
last = None
first = None
n = 0
while time.monotonic() < end:
    rgb = grab()
    b = band(rgb)
    if b != last:
        last = b
        Image.fromarray(np.ascontiguousarray(rgb)).save("%s_%d.png" % (out, n))
        n += 1
        print("band %d %d" % b if b else "band none", flush=True)
        if n == 1:
            first = b
        # Back at the first picture after another one: playback has come round.
        if n >= most or (n > 2 and b == first):
            break
    time.sleep(0.002)
