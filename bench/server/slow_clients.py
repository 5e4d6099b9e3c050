#!/usr/bin/env python3
"""Holds N connections to the service that trickle their headers: one header line per
second, never ending the request. A connection the service closes (its header timeout)
is opened again, so that N stay open for the whole run. Stops after SECONDS.

    slow_clients.py HOST PORT N SECONDS
"""
import socket
import sys
import time

host, port, count, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
end = time.monotonic() + seconds


def opened():
    s = socket.create_connection((host, port))
    s.setblocking(False)
    s.send(b"POST /api/login HTTP/1.1\r\nHost: bench\r\n")
    return s


conns = [opened() for _ in range(count)]
line = 0
while time.monotonic() < end:
    time.sleep(1)
    line += 1
    for i, s in enumerate(conns):
        try:
            s.send(b"X-Slow-%d: x\r\n" % line)
        except OSError:
            s.close()
            try:
                conns[i] = opened()
            except OSError:
                pass
for s in conns:
    s.close()
