# A peer of the hand-over socket: sends one framed command line and prints the answer byte
# (-1 when the server closed without one). Usage: handover_send.py SOCKET LINE
import socket
import struct
import sys

s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
text = sys.argv[2].encode() + b'\0'
s.sendall(b'DMC0' + struct.pack('<I', len(text)) + text)
s.shutdown(socket.SHUT_WR)
a = s.recv(1)
print(a[0] if a else -1)
