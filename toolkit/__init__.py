"""The tools' shared package: the real server and its ports, the monitor, the ground truth,
the statistics and the robot types (README.md beside this file)."""
