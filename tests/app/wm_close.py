# Asks an X window to close the way a desktop's close button does: a WM_DELETE_WINDOW message.
import sys

from Xlib import X, display
from Xlib.protocol import event

d = display.Display()
win = d.create_resource_object("window", int(sys.argv[1]))
protocols = d.intern_atom("WM_PROTOCOLS")
delete = d.intern_atom("WM_DELETE_WINDOW")
msg = event.ClientMessage(window=win, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
win.send_event(msg, event_mask=X.NoEventMask)
# A round trip before hanging up: the server drops requests it has not read yet when it sees
# the connection close first, which a busy machine makes likely.
d.sync()
d.close()
