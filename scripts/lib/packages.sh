# Sourced by the scripts: installs the Debian packages a command needs and the machine lacks
# (with apt-get when run as root), otherwise prints the one line to run and stops.
need_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# Like need_packages, but a machine that cannot install them (no root, no package source) only
# gets a line saying so, and the caller goes on without them.
want_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing ${missing[*]}"
    if DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; then
      return 0
    fi
  fi
  echo "cannot install ${missing[*]}: the tests that need them will be skipped" >&2
  return 1
}

# The packages among the arguments that are not installed, one a line.
missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      echo "$package"
    fi
  done
}

# What building the player, its tests, benchmarks and the practice server takes.
BUILD_PACKAGES=(g++ cmake make ninja-build libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libsexp-dev)
# The sanitizer build and the fuzz targets are built with clang and its runtime libraries.
SANITIZER_PACKAGES=(clang libclang-rt-14-dev)
# A series of matches: GNU parallel runs them, SciPy and Matplotlib give the statistics and the
# picture, psutil finds a real server's match processes.
SERIES_PACKAGES=(python3 python3-scipy python3-matplotlib python3-psutil parallel)
# The replay page's tests drive Debian's headless Chromium with Selenium and read its screenshots.
BROWSER_TEST_PACKAGES=(python3 chromium chromium-driver python3-selenium python3-pil)
# A parameter search (scripts/optimize): Optuna and the cmaes library, scikit-learn for the
# parameter importances, SciPy for the paired test, psutil for the servers' ports, Matplotlib for
# the pictures, psycopg2 for a PostgreSQL study.
OPTIMIZE_PACKAGES=(python3 python3-optuna python3-cmaes python3-sqlalchemy python3-sklearn
  python3-scipy python3-psutil python3-matplotlib python3-psycopg2)
# Its tests run a throwaway PostgreSQL server.
OPTIMIZE_TEST_PACKAGES=(postgresql)
