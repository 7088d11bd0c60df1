"""The parameter search behind scripts/optimize (README.md beside this file)."""
