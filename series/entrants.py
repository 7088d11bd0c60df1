"""The two entrants of a series, as given on the command line: each a player (an executable or a
git revision, empty for this tree's) and an optional params file for every player of its team.

An entrant may carry its params file after a colon, `EXE:FILE` or `REVISION:FILE`. Git reads
`REVISION:PATH` as a file in that revision, never a revision to build, so the colon is free for
this: the part after the last colon is the params file when it ends in `.json`; such a file
that does not exist is an error rather than part of a player's name. B defaults to A, params
and all; `--right-params` alone gives B A's player with other params.

`entrants.py read` prints, one a line, A's player, A's params file (absolute), the params file
as written, and the same three for B; empty lines where there is none. `entrants.py ship` puts
one entrant's player, motion files and params file into the series' shipped folder.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
from typing import List, NamedTuple, Optional


class Entrant(NamedTuple):
    player: str  # as written: a path, a revision or "" for this tree's player
    params: Optional[str] = None  # the params file, absolute
    params_as_written: Optional[str] = None


class EntrantError(ValueError):
    pass


def split_entrant(text: str, cwd: str) -> Entrant:
    head, colon, tail = text.rpartition(":")
    if not colon or not tail.endswith(".json"):
        return Entrant(text)
    return Entrant(head, checked_params(tail, cwd), tail)


def checked_params(path: str, cwd: str) -> str:
    """The params file made absolute, once it is read as a JSON object of numbers; which names
    and ranges a player takes is its own to say."""
    absolute = os.path.normpath(os.path.join(cwd, path))
    try:
        with open(absolute) as file:
            params = json.load(file)
    except OSError as error:
        raise EntrantError(f"cannot read params file {path}: {error.strerror}") from None
    except ValueError as error:
        raise EntrantError(f"params file {path} is not JSON: {error}") from None
    if not isinstance(params, dict):
        raise EntrantError(f"params file {path} is not a JSON object of name -> number")
    for name, value in params.items():
        number = isinstance(value, (int, float)) and not isinstance(value, bool)
        if not number or not math.isfinite(value):
            raise EntrantError(f"params file {path}: {name} is not a finite number")
    return absolute


def entrant(text: Optional[str], params: Optional[str], cwd: str, name: str) -> Entrant:
    given = split_entrant(text or "", cwd)
    if params is None:
        return given
    if given.params is not None:
        raise EntrantError(f"two params files for {name}: {given.params_as_written} and {params}")
    return given._replace(params=checked_params(params, cwd), params_as_written=params)


def entrants(left: Optional[str], left_params: Optional[str], right: Optional[str],
             right_params: Optional[str], cwd: str) -> List[Entrant]:
    a = entrant(left, left_params, cwd, "A")
    if right is None and right_params is None:
        return [a, a]
    b = entrant(right if right is not None else a.player, right_params, cwd, "B")
    return [a, b]


# dataKick/ and dataGetup/ are played only when a params file switches them on, and a tree from
# before them has none; types/ holds the robot types' own versions of some motions.
MOTION_FOLDERS = ("data2", "dataCustom", "dataCustomAcc", "dataKick", "dataGetup", "types")


def ship(folder: str, binary: str, tree: str, params: Optional[str]) -> None:
    """Fills an entrant's shipped folder: the player as `vandrel`, the motion folders of its
    tree, an empty dataWalk/ for the walk start pose it writes, and the params file as
    params.json, which the matches pass to each of its players."""
    if params is not None:
        refused = refusal(binary, params)
        if refused:
            raise EntrantError(refused)
    os.makedirs(os.path.join(folder, "dataWalk"), exist_ok=True)
    shutil.copy(binary, os.path.join(folder, "vandrel"))
    for data in MOTION_FOLDERS:
        if os.path.isdir(os.path.join(tree, data)):
            shutil.copytree(os.path.join(tree, data), os.path.join(folder, data),
                            dirs_exist_ok=True)
    if params is not None:
        shutil.copy(params, os.path.join(folder, "params.json"))


def refusal(binary: str, params: str) -> Optional[str]:
    """Why the player refuses the params file, or None. It reads the file, prints its table of
    tunables and ends; one from before these options tries to reach port 1 and fails."""
    try:
        result = subprocess.run([binary, "--port=1", f"--params={params}", "--params-table"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"cannot ask the player {binary} about its params: {error}"
    if result.returncode == 0:
        return None
    lines = result.stderr.splitlines()
    if lines and lines[0].startswith("vandrel:"):
        return f"the player refuses the params file: {lines[0]}"
    return "the player does not take a params file"


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description="The entrants of a series.")
    commands = parser.add_subparsers(dest="command", required=True)
    read = commands.add_parser("read", help="reads the entrants from the series' options")
    read.add_argument("--cwd", default=os.getcwd(), help="where relative paths start")
    for option in ("--left", "--left-params", "--right", "--right-params"):
        read.add_argument(option)
    into = commands.add_parser("ship", help="puts one entrant into the shipped folder")
    into.add_argument("--folder", required=True)
    into.add_argument("--binary", required=True)
    into.add_argument("--tree", required=True, help="the tree whose motion folders it plays")
    into.add_argument("--params")
    into.add_argument("--name", default="", help="the entrant, for the messages")
    options = parser.parse_args(argv)
    try:
        if options.command == "ship":
            ship(options.folder, options.binary, options.tree, options.params)
            return 0
        pair = entrants(options.left, options.left_params, options.right, options.right_params,
                        options.cwd)
    except (EntrantError, OSError) as error:
        name = f"{options.name}: " if getattr(options, "name", "") else ""
        print(f"series: {name}{error}", file=sys.stderr)
        return 2
    for one in pair:
        print(one.player, one.params or "", one.params_as_written or "", sep="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
