"""The practice server against the real one: the same series' figures side by side, per team
size and for the team sizes both played together, as compare.json, compare.svg and a table.

The practice figures come from the practice server's summaries (its own count of falls and
get-ups, the distance walked through one-second means of the torso), the real ones from the
ground truth toolkit/real_match.py reads off the real server's monitor (falls and get-ups from the
torso's tilt and height, the distance walked measured as the practice server does, from a line
every 0.2 s). Rates are per player-minute of game time. A ratio is practice / real and is taken
to fit within RATIO_BAND; the goal figures are only judged once the real series has
MINIMUM_REAL_GOALS goals (or halves with one), fewer say too little about a rate.
"""

import argparse
import os
import sys
from typing import Dict, List, NamedTuple, Optional, Tuple

from series.jobs import read_jobs, read_results, write_results

RATIO_BAND = (0.7, 1.4)
MINIMUM_REAL_GOALS = 5
SERVERS = ("practice", "real")


class Figure(NamedTuple):
    key: str
    label: str
    unit: str
    digits: int
    counted: str  # what there is none of when the figure is missing or 0
    # The count in the real figures that must reach MINIMUM_REAL_GOALS before the ratio is
    # judged, and its words; None: always judged.
    judged_from: Optional[Tuple[str, str]]


FIGURES = (
    Figure("goals_per_half", "goals per half", "", 2, "goals", ("goals", "goals")),
    Figure("falls_per_player_minute", "falls per player-minute", "", 3, "falls", None),
    Figure("getups_per_player_minute", "get-ups per player-minute", "", 3, "get-ups", None),
    Figure("first_goal", "time to the first goal", "s", 1, "goals",
           ("halves_with_goal", "halves with a goal")),
    Figure("distance_per_player_minute", "distance per player-minute", "m", 2, "walking", None),
)


class Series(NamedTuple):
    folder: str
    summaries: List[dict]
    expected: Optional[int]  # matches in its job list, None without one


def read_series(folder: str) -> Series:
    """A series folder's match summaries, and how many matches its job list asked for."""
    with open(os.path.join(folder, "matches.jsonl")) as file:
        summaries = list(read_results(file.read()).values())
    expected = None
    jobs = os.path.join(folder, "jobs.tsv")
    if os.path.exists(jobs):
        with open(jobs) as file:
            expected = len(read_jobs(file.read()))
    return Series(folder, summaries, expected)


def players(summary: dict) -> List[dict]:
    """The robots that played for a side (the practice server also lists any that never
    registered, with no team)."""
    return [p for p in summary.get("players", []) if p.get("team") in ("left", "right")]


def team_size(summary: dict) -> int:
    sides = [p["team"] for p in players(summary)]
    return max(sides.count("left"), sides.count("right"))


def game_minutes(summary: dict) -> float:
    # The game clock, the same on both servers; the practice server's duration also holds the
    # few seconds before the kick-off.
    return float(summary.get("game_time", summary.get("duration", 0.0))) / 60.0


def first_goal_time(summary: dict) -> Optional[float]:
    times = [float(g.get("game_time", 0.0)) for g in summary.get("goals", [])]
    return min(times, default=None)


def ratio_of(count: float, total: float) -> Optional[float]:
    return count / total if total > 0 else None


def figures(summaries: List[dict]) -> Optional[dict]:
    """What the halves add up to; None without a half."""
    if not summaries:
        return None
    minutes = sum(len(players(s)) * game_minutes(s) for s in summaries)
    goals = sum(int(s.get("score", {}).get(side, 0))
                for s in summaries for side in ("left", "right"))
    firsts = [t for t in map(first_goal_time, summaries) if t is not None]
    total = {key: sum(p.get(key, 0) for s in summaries for p in players(s))
             for key in ("falls", "getups", "distance")}
    return {
        "halves": len(summaries),
        "seconds_per_half": sum(float(s.get("duration", 0.0)) for s in summaries) / len(summaries),
        "player_minutes": minutes,
        "goals": goals,
        "falls": total["falls"],
        "getups": total["getups"],
        "distance": total["distance"],
        "halves_with_goal": len(firsts),
        "goals_per_half": goals / len(summaries),
        "falls_per_player_minute": ratio_of(total["falls"], minutes),
        "getups_per_player_minute": ratio_of(total["getups"], minutes),
        "first_goal": ratio_of(sum(firsts), len(firsts)),
        "distance_per_player_minute": ratio_of(total["distance"], minutes),
    }


def compared_row(figure: Figure, practice: Optional[dict], real: Optional[dict]) -> dict:
    values = {server: measured and measured[figure.key]
              for server, measured in zip(SERVERS, (practice, real))}
    row = {"figure": figure.key, "label": figure.label, **values, "ratio": None, "within": None}
    if practice is None or real is None:
        row["note"] = f"no {'practice' if practice is None else 'real'} series"
    elif not values["real"]:
        row["note"] = f"no ratio: no real {figure.counted}"
    elif values["practice"] is None:
        row["note"] = f"no ratio: no practice {figure.counted}"
    else:
        row["ratio"] = values["practice"] / values["real"]
        count, words = figure.judged_from or (None, "")
        if count and real[count] < MINIMUM_REAL_GOALS:
            row["note"] = (f"not judged: {real[count]} real {words}, at least "
                           f"{MINIMUM_REAL_GOALS} needed")
        else:
            row["within"] = RATIO_BAND[0] <= row["ratio"] <= RATIO_BAND[1]
            row["note"] = "within" if row["within"] else "outside"
    return row


def group(name: str, sizes: List[int], by_size: Dict[str, Dict[int, List[dict]]]) -> dict:
    found = {server: [s for size in sizes for s in by_size[server].get(size, [])]
             for server in SERVERS}
    measured = {server: figures(found[server]) for server in SERVERS}
    return {
        "name": name,
        "team_sizes": sizes,
        **measured,
        "rows": [compared_row(f, measured["practice"], measured["real"]) for f in FIGURES],
    }


def compare(practice: List[Series], real: List[Series]) -> dict:
    """Per team size either server played, then (given two or more that both played) all
    those together."""
    by_size: Dict[str, Dict[int, List[dict]]] = {server: {} for server in SERVERS}
    for server, series in zip(SERVERS, (practice, real)):
        for one in series:
            for summary in one.summaries:
                by_size[server].setdefault(team_size(summary), []).append(summary)
    sizes = sorted(set(by_size["practice"]) | set(by_size["real"]))
    groups = [group(f"{n} against {n}", [n], by_size) for n in sizes]
    both = [n for n in sizes if n in by_size["practice"] and n in by_size["real"]]
    if len(both) > 1:
        groups.append(group("all together", both, by_size))
    return {
        "ratio_band": list(RATIO_BAND),
        "minimum_real_goals": MINIMUM_REAL_GOALS,
        "series": {server: [series_facts(s) for s in series]
                   for server, series in zip(SERVERS, (practice, real))},
        "groups": groups,
    }


def series_facts(series: Series) -> dict:
    missing = None if series.expected is None else series.expected - len(series.summaries)
    return {"folder": series.folder, "matches": len(series.summaries), "missing": missing}


def format_value(value: Optional[float], digits: int) -> str:
    return "-" if value is None else f"{value:.{digits}f}"


def format_cell(figure: Figure, figures: Optional[dict]) -> str:
    if figures is None:
        return "-"
    cell = format_value(figures[figure.key], figure.digits)
    if figure.key == "first_goal":
        cell += f" ({figures['halves_with_goal']}/{figures['halves']})"
    return cell


def halves_text(figures: Optional[dict]) -> str:
    if figures is None:
        return "no halves"
    return f"{figures['halves']} halves of {figures['seconds_per_half']:.0f} s"


def report_lines(comparison: dict) -> List[str]:
    lines = []
    for server in SERVERS:
        for facts in comparison["series"][server]:
            missing = f", {facts['missing']} missing" if facts["missing"] else ""
            lines.append(f"compare-real: {server} series {facts['folder']}: {facts['matches']} "
                         f"halves{missing}")
    low, high = comparison["ratio_band"]
    judged = within = 0
    for g in comparison["groups"]:
        halves = "; ".join(f"{server} {halves_text(g[server])}" for server in SERVERS)
        lines.append("")
        lines.append(f"{g['name']}: {halves}")
        lines.append(f"  {'figure':<34}{'practice':>14}{'real':>14}{'ratio':>8}  {low} to {high}")
        for figure, row in zip(FIGURES, g["rows"]):
            label = figure.label + (f" ({figure.unit})" if figure.unit else "")
            lines.append(f"  {label:<34}{format_cell(figure, g['practice']):>14}"
                         f"{format_cell(figure, g['real']):>14}"
                         f"{format_value(row['ratio'], 2):>8}  {row['note']}")
            judged += row["within"] is not None
            within += bool(row["within"])
    lines.append("")
    if not any(g["practice"] and g["real"] for g in comparison["groups"]):
        lines.append("compare-real: no team size was played on both servers")
    else:
        lines.append(f"compare-real: {within} of {judged} judged ratios practice/real within "
                     f"{low} to {high}")
    return lines


VERDICT_COLOURS = {True: "tab:green", False: "tab:red", None: "gray"}


def draw(comparison: dict, path: str) -> None:
    """A panel per figure, practice and real side by side per group with the ratio above, and
    a panel of all the ratios against the band."""
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib import pyplot

    groups = comparison["groups"]
    figure, axes = pyplot.subplots(2, 3, figsize=(15, 8.5))
    width = 0.38
    colours = {"practice": "tab:blue", "real": "tab:orange"}
    for index, (one, panel) in enumerate(zip(FIGURES, axes.flat)):
        tallest = [max((g[s] or {}).get(one.key) or 0 for s in SERVERS) for g in groups]
        for offset, server in ((-width / 2, "practice"), (width / 2, "real")):
            values = [(g[server] or {}).get(one.key) or 0 for g in groups]
            panel.bar([i + offset for i in range(len(groups))], values, width,
                      color=colours[server], label=server)
        for i, g in enumerate(groups):
            row = g["rows"][index]
            text = "no ratio" if row["ratio"] is None else f"×{row['ratio']:.2f}"
            panel.annotate(text, (i, tallest[i]), xytext=(0, 3), textcoords="offset points",
                           ha="center", va="bottom", color=VERDICT_COLOURS[row["within"]])
        panel.set_xticks(range(len(groups)), [g["name"] for g in groups], fontsize=8)
        panel.set_title(one.label + (f" ({one.unit})" if one.unit else ""))
        panel.set_ylim(0, max(tallest, default=0) * 1.2 or 1)
    figure.legend(*axes.flat[0].get_legend_handles_labels(), loc="upper right", ncol=2)
    draw_ratios(comparison, axes.flat[len(FIGURES)])
    low, high = comparison["ratio_band"]
    figure.suptitle(f"Practice against real, the same series on both: ratio practice/real green "
                    f"within {low} to {high}, red outside, gray not judged", x=0.01, y=0.98,
                    ha="left", fontsize=11)
    figure.tight_layout(rect=(0, 0, 1, 0.96))
    figure.savefig(path, metadata={"Date": None})
    pyplot.close(figure)


def draw_ratios(comparison: dict, panel) -> None:
    from matplotlib.ticker import FixedLocator, NullLocator

    groups = comparison["groups"]
    low, high = comparison["ratio_band"]
    ratios = [r["ratio"] for g in groups for r in g["rows"] if r["ratio"]]
    left = min([low / 2, *(r / 1.5 for r in ratios)])
    right = max([high * 2, *(r * 1.5 for r in ratios)])
    panel.axvspan(low, high, color="tab:green", alpha=0.15)
    panel.axvline(1.0, color="gray", linewidth=0.8)
    markers = "osD"
    for index, g in enumerate(groups):
        shift = (index - (len(groups) - 1) / 2) * 0.15
        marker = markers[index % len(markers)]
        panel.scatter([], [], marker=marker, color="black", label=g["name"])
        for y, row in enumerate(g["rows"]):
            if row["ratio"] is None:
                continue
            # A ratio of 0 (none in practice) sits at the left edge.
            panel.scatter([max(row["ratio"], left)], [y + shift], clip_on=False,
                          marker="<" if row["ratio"] < left else marker,
                          color=VERDICT_COLOURS[row["within"]])
    panel.set_xscale("log")
    panel.set_xlim(left, right)
    ticks = [t for t in (0.1, 0.25, 0.5, low, 1.0, high, 2.0, 4.0, 10.0) if left <= t <= right]
    panel.xaxis.set_major_locator(FixedLocator(ticks))
    panel.xaxis.set_minor_locator(NullLocator())
    panel.set_xticklabels([f"{t:g}" for t in ticks])
    panel.set_yticks(range(len(FIGURES)), [f.label for f in FIGURES], fontsize=8)
    panel.set_ylim(len(FIGURES) - 0.5, -0.5)
    panel.set_title("ratio practice/real")
    panel.legend(fontsize=8)


def folders(text: str) -> List[str]:
    return [f for f in text.split(",") if f]


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description="Compares series on the practice and the real "
                                     "server.")
    parser.add_argument("--practice", type=folders, required=True,
                        help="practice series folders, comma-separated")
    parser.add_argument("--real-results", type=folders, required=True,
                        help="real series folders, comma-separated")
    parser.add_argument("--out", required=True, help="folder for compare.json and compare.svg")
    options = parser.parse_args(argv)
    try:
        practice = [read_series(f) for f in options.practice]
        real = [read_series(f) for f in options.real_results]
    except (OSError, ValueError) as error:
        print(f"compare-real: {error}", file=sys.stderr)
        return 1
    comparison = compare(practice, real)
    write_results(options.out, "compare", comparison, draw if comparison["groups"] else None)
    print("\n".join(report_lines(comparison)))
    complete = all(not f["missing"] for s in comparison["series"].values() for f in s)
    return 0 if complete and any(g["practice"] and g["real"] for g in comparison["groups"]) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
