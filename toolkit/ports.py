"""Which ports a real server gets: one probe and one rule for every tool that starts one.

A tool has a first pair (agent port, monitor port) of its own for each of its jobs, from
slot_pair or its options; where another program has one of them, the pair PORT_STRIDE higher is
tried, and so on, PORT_CANDIDATES pairs in all.
"""

import errno
import socket
from typing import Dict, Iterable, List, Optional, Set, Tuple

import psutil

PORT_STRIDE = 1000
PORT_CANDIDATES = 5


def port_is_free(port: int) -> bool:
    # As the server binds: with SO_REUSEADDR, so that connections of an ended run lingering in
    # TIME_WAIT do not count.
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError as error:
            if error.errno in (errno.EADDRINUSE, errno.EACCES):
                return False
            raise
    return True


def slot_pair(base: int, slot: int) -> Tuple[int, int]:
    """A job slot's first pair: base + 2 * slot and the next port."""
    first = base + 2 * slot
    return first, first + 1


def candidates(first: Tuple[int, int]) -> List[Tuple[int, int]]:
    """The pairs to try, in order, from the first one."""
    return [(first[0] + k * PORT_STRIDE, first[1] + k * PORT_STRIDE)
            for k in range(PORT_CANDIDATES)]


def listeners(ports: Iterable[int]) -> Dict[int, Set[Optional[int]]]:
    """The processes listening on each of the ports."""
    found: Dict[int, Set[Optional[int]]] = {port: set() for port in ports}
    for connection in psutil.net_connections(kind="tcp"):
        if connection.status == psutil.CONN_LISTEN and connection.laddr.port in found:
            found[connection.laddr.port].add(connection.pid)
    return found
