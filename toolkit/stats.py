"""The statistics the tools decide with, on SciPy.

signed_rank_p: whether paired differences (A - B, pair by pair) lie symmetrically around 0, as
they would if A and B were equally good: Wilcoxon's signed-rank test, two-sided, keeping the
zeros (Pratt). The differences are small integers with many ties and zeros, or costs whose
spread is anything but normal, so a paired t-test would lean on an assumption they do not meet.
mean_interval: the mean with its two-sided 95 % t-interval, sound from about 20 values on.
"""

import math
import warnings
from typing import List, Sequence

from scipy import stats

ALPHA = 0.05


def signed_rank_p(differences: Sequence[float]) -> float:
    """Two-sided p of the Wilcoxon signed-rank test on paired differences; 1 when every one is
    0."""
    if not any(differences):
        return 1.0
    # With zeros or ties SciPy uses the normal approximation, and says so each time.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UserWarning)
        return float(stats.wilcoxon(differences, zero_method="pratt").pvalue)


def mean_interval(values: List[float]) -> dict:
    """The mean with its two-sided 95 % t-interval (no interval from one value)."""
    n = len(values)
    mean = sum(values) / n if n else 0.0
    if n < 2:
        return {"mean": mean, "low": None, "high": None}
    deviation = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
    half = stats.t.ppf(1 - ALPHA / 2, n - 1) * deviation / math.sqrt(n)
    return {"mean": mean, "low": mean - half, "high": mean + half}
