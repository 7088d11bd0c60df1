#!/usr/bin/env python3
"""Writes the seed games of fuzz_cycle into a directory, from recorded server messages.

A game is one byte that picks the player (uniform number 1 + b % 11, side (b // 11) % 2, team
play on with (b // 22) % 2) followed by server messages, one per line; "N*message" repeats a
message N times.

Seeds: every run of a few consecutive recorded messages, for players of every number; and for
every number one long game that waits out the settling before kick-off, kicks off and plays on,
with the ball ahead and, in a second game, lying on its back on the ground; half the window seeds
and a copy of the long games with team play on.

Usage: fuzz/make_cycle_seeds.py OUT_DIR RECORDING...
"""
import pathlib
import re
import sys

WINDOW = 4  # messages per window seed
# The cheapest way through the cycles before the player settles (it does after 51).
SETTLE = "55*(GS (t 0.00) (pm BeforeKickOff))"


def player_byte(unum, side=0, team_play=0):
    return bytes([(unum - 1) + 11 * side + 22 * team_play])


def with_play_mode(message, mode):
    return re.sub(r"\(pm [^)]*\)", "(pm %s)" % mode, message, count=1)


def top_lists(text):
    """The top-level lists of an S-expression text, as strings."""
    lists, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c == "(":
            if depth == 0:
                start = i
            depth += 1
        elif c == ")" and depth > 0:
            depth -= 1
            if depth == 0:
                lists.append(text[start:i + 1])
    return lists


def compact(message):
    """The message without what the player reads but does not need to move: the gyroscope, the
    foot pressure, arm and leg angles, field lines and other players. Long games stay cheap."""
    kept = []
    for item in top_lists(message):
        if item.startswith(("(time", "(GS", "(ACC", "(HJ (n hj1)", "(HJ (n hj2)")):
            kept.append(item)
        elif item.startswith("(See"):
            objects = [o for o in top_lists(item[4:-1]) if re.match(r"\((F|G)[12][LR] |\(B ", o)]
            kept.append("(See " + " ".join(objects) + ")")
    return "".join(kept)


def long_games(messages):
    """Games that reach play: settle, kick off, then play on with the recorded perception."""
    seen = [compact(m) for m in messages if "(B (pol" in m] or messages
    kickoff = with_play_mode(seen[0], "KickOff_Left")
    play = [with_play_mode(m, "PlayOn") for m in seen[:8]]
    lying = re.sub(r"\(ACC \(n torso\) \(a [^)]*\)\)", "(ACC (n torso) (a 0.00 9.81 -0.20))",
                   play[0])
    game = [SETTLE, kickoff] + ["5*" + m for m in play]
    fall = [SETTLE, kickoff, "3*" + play[0], "8*" + lying, "40*" + play[-1]]
    return [game, fall]


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    count = 0

    def write(unum, side, lines, team_play=0):
        nonlocal count
        (out / ("seed%04d" % count)).write_bytes(player_byte(unum, side, team_play) +
                                                  "\n".join(lines).encode())
        count += 1

    for recording in sys.argv[2:]:
        messages = [m for m in pathlib.Path(recording).read_text().splitlines() if m.strip()]
        for i in range(0, len(messages), WINDOW):
            window = messages[i:i + WINDOW]
            write(1 + (i // WINDOW) % 11, (i // WINDOW // 11) % 2, window,
                  (i // WINDOW // 22) % 2)
        games = long_games(messages)
        for unum in range(1, 12):
            for game in games:
                write(unum, 0, game)
                write(unum, 0, game, 1)
    print("%d seed games in %s" % (count, out))


if __name__ == "__main__":
    main()
