#!/usr/bin/env bash
# Installs the Debian packages one CMake preset needs that are missing (scripts/packages.sh), then
# configures and builds that preset. Used by ./play, ./test and web/run.sh; usage: scripts/setup.sh PRESET
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-dev}

# What each preset builds: release the game and its resources, dev and asan the tests as well.
case "$preset" in
release) groups=(game) ;;
dev | asan) groups=(game test) ;;
fuzz) groups=(game fuzz) ;;
web) groups=(game web) ;;
*) groups=(game test fuzz web) ;;
esac
"$root/scripts/packages.sh" "${groups[@]}"

jobs=$(nproc)
werror=(); [[ -n "${CI:-}" ]] && werror=(-DSLIDETOWN_WERROR=ON)
cmake --preset "$preset" -S "$root" "${werror[@]}" >/dev/null
cmake --build "$root/build/$preset" -j "$jobs"
