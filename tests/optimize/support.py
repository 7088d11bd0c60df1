"""What the search's tests share: a stand-in player that prints a tunable table, the search run
as a command, and the study read back."""

import json
import os
import subprocess
import sys

PYTHON = "/usr/bin/python3"
OPTIMIZE = [PYTHON, "-m", "optimize.optimize"]
WORKER = [PYTHON, "-m", "optimize.worker"]
SKIPPED = 77  # the status CTest reads as a skipped test

TABLE = [
    {"name": "walk_step_duration", "default": 0.24, "min": 0.12, "max": 0.24, "integer": False,
     "about": "step duration, s"},
    {"name": "step_height", "default": 0.02, "min": 0.01, "max": 0.05, "integer": False,
     "about": "swing foot lift, m"},
    {"name": "walk_approach_steps", "default": 10, "min": 1, "max": 30, "integer": True,
     "about": "steps into the walk start pose"},
]


def require_optuna():
    try:
        import optuna  # noqa: F401
        import sklearn  # noqa: F401
    except ImportError as e:
        print("skipped: %s (scripts/optimize installs it)" % e, file=sys.stderr)
        sys.exit(SKIPPED)


def stub_player(folder, table=TABLE):
    """A build folder whose vandrel prints `table` for --params-table and refuses anything
    else."""
    path = os.path.join(folder, "vandrel")
    with open(path, "w") as f:
        f.write("#!%s\nimport sys\nif sys.argv[1:] == ['--params-table']:\n"
                "    print('vandrel tunables')\n    print(%r)\n    sys.exit(0)\nsys.exit(1)\n"
                % (PYTHON, json.dumps({"tunables": table})))
    os.chmod(path, 0o755)
    return folder


def optimize(*args, env=None, timeout=120):
    return subprocess.run(OPTIMIZE + list(args), capture_output=True, text=True,
                          timeout=timeout, env=dict(os.environ, **(env or {})))


def study_of(storage, name):
    import optuna
    return optuna.load_study(study_name=name, storage=storage)
