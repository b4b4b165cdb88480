# A peer of the hand-over socket: sends one framed command line, or with --words the words that
# follow as a process's words (a NUL, then each word with its NUL), and prints the answer byte
# (-1 when the server closed without one).
# Usage: handover_send.py SOCKET LINE | handover_send.py SOCKET --words WORD...
import socket
import struct
import sys

s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
if sys.argv[2] == '--words':
    payload = b'\0' + b''.join(w.encode() + b'\0' for w in sys.argv[3:])
else:
    payload = sys.argv[2].encode() + b'\0'
s.sendall(b'DMC0' + struct.pack('<I', len(payload)) + payload)
s.shutdown(socket.SHUT_WR)
a = s.recv(1)
print(a[0] if a else -1)
