# transient.py WINDOW: the windows on screen that stand over WINDOW (their WM_TRANSIENT_FOR),
# one a line, as decimal ids; pop-ups (a text field's completion list) are left out.
import sys

from Xlib import X, display
from Xlib.error import XError

target = int(sys.argv[1])
d = display.Display()


def walk(w):
    try:
        children = w.query_tree().children
    except XError:
        return
    for c in children:
        yield c
        yield from walk(c)


for w in walk(d.screen().root):
    try:
        over = w.get_wm_transient_for()
        if over is None or over.id != target:
            continue
        a = w.get_attributes()
        if a.map_state == X.IsViewable and not a.override_redirect:
            print(w.id)
    except XError:
        pass
