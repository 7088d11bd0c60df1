#!/usr/bin/env python3
"""A stand-in for the player before fake_sync_server.py: it adds its arguments to argv.log in
its working directory, says its team and number, and stays until the server closes."""

import socket
import sys

options = dict(arg[2:].split("=", 1) for arg in sys.argv[1:] if "=" in arg)
with open("argv.log", "a") as log:
    log.write(" ".join(sys.argv[1:]) + "\n")
connection = socket.create_connection(("127.0.0.1", int(options["port"])))
connection.sendall(f"{options['team']} {options['num']}".encode())
while connection.recv(4096):
    pass
