#!/usr/bin/env python3
"""A stand-in for a real server in sync mode, as real_match.py sees it through the stand-in
monitor (fake_monitor.py): it listens on --agent-port and --monitor-port and sends a ground-truth
line every 10 ms. Each agent connection sends one line "TEAM NUMBER" and is then a robot on the
field (the first team is the left one). After "(kickOff Left)" the game time runs, 0.2 s a line.

FAKE_HOLD=K: the K-th agent connection holds the server as a real one now and then does: no
line until that connection closes (FAKE_HOLD_FOREVER=1: none ever again).
"""

import json
import os
import selectors
import socket
import sys
import time


def listener(port):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen()
    return server


def main():
    ports = dict(arg[2:].split("=") for arg in sys.argv[1:] if "=" in arg)
    agents = listener(int(ports["agent-port"]))
    monitor_listener = listener(int(ports["monitor-port"]))
    hold = int(os.environ.get("FAKE_HOLD", "0"))
    forever = os.environ.get("FAKE_HOLD_FOREVER") == "1"
    selector = selectors.DefaultSelector()
    selector.register(agents, selectors.EVENT_READ, "accept")
    monitor, _ = monitor_listener.accept()
    selector.register(monitor, selectors.EVENT_READ, "monitor")
    robots, teams, connections = {}, [], 0
    held, mode, game_time = None, "BeforeKickOff", 0.0
    while True:
        for key, _ in selector.select(timeout=0.01):
            if key.data == "accept":
                connection, _ = agents.accept()
                connections += 1
                if connections == hold:
                    held = connection
                selector.register(connection, selectors.EVENT_READ, "agent")
            elif key.data == "monitor":
                if b"kickOff" in key.fileobj.recv(4096):
                    mode = "PlayOn"
            else:
                data = key.fileobj.recv(4096)
                if not data:
                    selector.unregister(key.fileobj)
                    robots.pop(key.fileobj, None)
                    if key.fileobj is held and not forever:
                        held = None
                    continue
                if key.fileobj is held:
                    continue  # never comes onto the field
                team, number = data.decode().split()
                if team not in teams:
                    teams.append(team)
                robots[key.fileobj] = {"team": ("left", "right")[teams.index(team)],
                                       "unum": int(number), "pos": [0.0, 0.0, 0.3],
                                       "heading": 0.0, "tilt": 0.0}
        if held is not None:
            continue
        if mode == "PlayOn":
            game_time += 0.2
        line = {"time": round(game_time, 2), "half": 1, "play_mode": mode, "score": [0, 0],
                "teams": (teams + ["", ""])[:2], "ball": [0, 0, 0.04],
                "robots": list(robots.values())}
        monitor.sendall((json.dumps(line) + "\n").encode())
        time.sleep(0.01)


if __name__ == "__main__":
    try:
        main()
    except (BrokenPipeError, ConnectionResetError):
        pass
