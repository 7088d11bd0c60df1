#!/usr/bin/env python3
"""A stand-in for a real server in sync mode, as real_match.py sees it through the stand-in
monitor (fake_monitor.py): it listens on --agent-port and --monitor-port and steps at most every
10 ms, sending a ground-truth line a step. Each agent connection sends one line "TEAM NUMBER"
and is then a robot on the field (the first team is the left one), sent "." each step and
answering ".". After "(kickOff Left)" the game time runs, 0.2 s a line.

As the real server, it steps only when some agent has sent something since the last step and
every robot has answered it; a connection counts as answered in its first GRACE_STEPS steps.
One whose line comes after them holds the server for good: no line until it closes.
FAKE_HOLD=K: the K-th agent connection holds the server as a real one now and then does, line
or not (FAKE_HOLD_FOREVER=1: none ever again, also once it closes).
"""

import json
import os
import selectors
import socket
import sys
import time

GRACE_STEPS = 5


def listener(port):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen()
    return server


class Agent:
    def __init__(self, step):
        self.connected_at = step
        self.robot = None
        self.answered = False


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
    connected, teams, connections = {}, [], 0
    held, mode, game_time, step, heard = None, "BeforeKickOff", 0.0, 0, False
    while True:
        for key, _ in selector.select(timeout=0.01):
            if key.data == "accept":
                connection, _ = agents.accept()
                connections += 1
                if connections == hold:
                    held = connection
                connected[connection] = Agent(step)
                selector.register(connection, selectors.EVENT_READ, "agent")
                continue
            if key.data == "monitor":
                if b"kickOff" in key.fileobj.recv(4096):
                    mode = "PlayOn"
                continue
            data = key.fileobj.recv(4096)
            if not data:
                selector.unregister(key.fileobj)
                del connected[key.fileobj]
                if key.fileobj is held and not forever:
                    held = None
                continue
            heard = True
            agent = connected[key.fileobj]
            if agent.robot is not None or key.fileobj is held:
                agent.answered = True
                continue
            if step - agent.connected_at >= GRACE_STEPS:
                held = key.fileobj
                continue
            team, number = data.decode().split()
            if team not in teams:
                teams.append(team)
            agent.robot = {"team": ("left", "right")[teams.index(team)], "unum": int(number),
                           "pos": [0.0, 0.0, 0.3], "heading": 0.0, "tilt": 0.0}
            agent.answered = True
        waited = [a for a in connected.values() if step - a.connected_at >= GRACE_STEPS]
        if held is not None or (connected and not heard) or not all(a.answered for a in waited):
            continue
        step, heard = step + 1, False
        if mode == "PlayOn":
            game_time += 0.2
        line = {"time": round(game_time, 2), "half": 1, "play_mode": mode, "score": [0, 0],
                "teams": (teams + ["", ""])[:2], "ball": [0, 0, 0.04],
                "robots": [a.robot for a in connected.values() if a.robot is not None]}
        monitor.sendall((json.dumps(line) + "\n").encode())
        for connection, agent in connected.items():
            agent.answered = False
            if agent.robot is not None:
                connection.sendall(b".")
        time.sleep(0.01)


if __name__ == "__main__":
    try:
        main()
    except (BrokenPipeError, ConnectionResetError):
        pass
