#!/usr/bin/env python3
"""Holds COUNT slow connections to a local server: each sends the start of a
request and then one more header line every INTERVAL seconds, never
finishing. A connection the server closes is opened again, so COUNT stay
open. Prints "holding COUNT" once all are open, and on exit how many the
server closed. Stops by itself after SECONDS.

    slow_clients.py PORT COUNT [INTERVAL] [SECONDS]
"""
import signal
import socket
import sys
import time

port, count = int(sys.argv[1]), int(sys.argv[2])
interval = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
lifetime = float(sys.argv[4]) if len(sys.argv) > 4 else 300.0
stop = False


def on_term(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_term)


def opened():
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.setblocking(False)
    s.send(b"GET /api/v1/account/keysets HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    return s


def send_line(s, n):
    try:
        s.send(b"X-Slow-%d: 1\r\n" % n)
        return True
    except OSError:  # closed by the server, or its buffer is full
        return False


conns = [opened() for _ in range(count)]
print("holding %d" % count, flush=True)
closed, line, end = 0, 0, time.monotonic() + lifetime
while not stop and time.monotonic() < end:
    time.sleep(interval)
    line += 1
    for i, s in enumerate(conns):
        if not send_line(s, line):
            s.close()
            closed += 1
            try:
                conns[i] = opened()
            except OSError:
                pass
for s in conns:
    s.close()
print("the server closed %d slow connections" % closed, flush=True)
