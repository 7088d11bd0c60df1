#!/usr/bin/env python3
"""A stand-in for vandrel-monitor before fake_sync_server.py: its lines go to standard output
as they come, and standard input goes to the server."""

import socket
import sys
import threading
import time


def main():
    port = int(next(arg for arg in sys.argv[1:] if arg.startswith("--port=")).split("=")[1])
    for _ in range(100):
        try:
            connection = socket.create_connection(("127.0.0.1", port))
            break
        except ConnectionRefusedError:
            time.sleep(0.05)
    else:
        sys.exit("fake monitor: no server")
    threading.Thread(target=lambda: [connection.sendall(line.encode()) for line in sys.stdin],
                     daemon=True).start()
    with connection.makefile("rb") as lines:
        for line in lines:
            sys.stdout.buffer.write(line)
            sys.stdout.flush()


if __name__ == "__main__":
    try:
        main()
    except BrokenPipeError:
        pass
