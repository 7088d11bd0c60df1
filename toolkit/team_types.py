"""Which robot type each uniform number plays, and the stock server's rules for a team's mix.

A stock server takes at most 7 robots of one type into a team and at most 9 of its two most
used types together (so eleven need at least 3 types); a robot past them gets a body but no
uniform number. The plain legs (types 0, 2 and 4) carry the motions as they were made; the
goalkeeper, the strikers and the midfielders play on type 0.

    python3 -m toolkit.team_types [LIST]
        prints the eleven types, numbers 1 to 11, one line, space-separated: the table below,
        or LIST (comma-separated) once it keeps the rules; a list that breaks them is refused
        with one line, status 2.
"""
import sys

TYPE_COUNT = 5
MOST_OF_ONE_TYPE = 7
MOST_OF_TWO_TYPES = 9
TEAM_SIZE = 11

# Uniform number -> robot type.
TEAM_TYPES = {1: 0, 2: 0, 3: 0, 4: 0, 5: 0, 6: 2, 7: 0, 8: 2, 9: 0, 10: 4, 11: 4}


def problem(types):
    """What makes a team of these types (numbers 1, 2, ... in order) illegal, or None."""
    if len(types) != TEAM_SIZE:
        return "%d types for %d players" % (len(types), TEAM_SIZE)
    if any(t not in range(TYPE_COUNT) for t in types):
        return "a type outside 0 to %d" % (TYPE_COUNT - 1)
    counts = sorted((types.count(t) for t in set(types)), reverse=True)
    if counts[0] > MOST_OF_ONE_TYPE:
        return "%d robots of one type (at most %d)" % (counts[0], MOST_OF_ONE_TYPE)
    if sum(counts[:2]) > MOST_OF_TWO_TYPES:
        return "%d robots of two types (at most %d)" % (sum(counts[:2]), MOST_OF_TWO_TYPES)
    return None


def parse(text):
    """The types of a comma-separated list, or None when it is not one."""
    try:
        return [int(part) for part in text.split(",")]
    except ValueError:
        return None


def main(argv):
    if len(argv) > 2:
        print("usage: python3 -m toolkit.team_types [LIST]", file=sys.stderr)
        return 2
    types = [TEAM_TYPES[n] for n in range(1, TEAM_SIZE + 1)]
    if len(argv) == 2:
        types = parse(argv[1])
        why = "not a comma-separated list of numbers" if types is None else problem(types)
        if why:
            print("bad --types value '%s': %s; a stock server refuses such a team"
                  % (argv[1], why), file=sys.stderr)
            return 2
    print(" ".join(str(t) for t in types))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
