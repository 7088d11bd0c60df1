"""The match series behind scripts/series and scripts/compare-real (README.md beside this
file)."""
