#!/usr/bin/env python3
"""A stand-in for the player before fake_sync_server.py: it adds its arguments to argv.log in
its working directory, says its team and number, and answers each step until the server closes.

FAKE_REQUEST_DELAY=S: it is busy for S seconds between its connection and its line, as a player
that builds itself after connecting."""

import os
import socket
import sys
import time

options = dict(arg[2:].split("=", 1) for arg in sys.argv[1:] if "=" in arg)
with open("argv.log", "a") as log:
    log.write(" ".join(sys.argv[1:]) + "\n")
connection = socket.create_connection(("127.0.0.1", int(options["port"])))
busy_until = time.monotonic() + float(os.environ.get("FAKE_REQUEST_DELAY", "0"))
while time.monotonic() < busy_until:
    pass
connection.sendall(f"{options['team']} {options['num']}".encode())
while connection.recv(4096):
    connection.sendall(b".")
