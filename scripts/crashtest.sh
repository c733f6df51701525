#!/usr/bin/env bash
# Crash safety: builds zelt-pack (build/) and runs tools/crashtest.py, which kills
# zelt-pack install / uninstall with SIGKILL at random moments on a demo with large
# files and checks every game file. Arguments go to the driver, e.g.
#   scripts/crashtest.sh                       200 trials, 3 files of 24 MiB
#   scripts/crashtest.sh --trials 10 --big-mib 8   the short form CI runs
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${ZELT_BUILD_DIR:-build}
cmake --preset debug -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target zelt-pack >/dev/null
python3 tools/crashtest.py --zelt-pack "$build/tools/zelt-pack" "$@"
