#!/usr/bin/env bash
# One walk at a time: builds zelt-pack and the program (build/) and runs
# tools/concurrency.py, which starts two instances at once on one game folder (two
# windows, a window and zelt-pack, two zelt-pack) and checks that the folder never ends
# mixed. Arguments go to the driver, e.g.
#   scripts/concurrency.sh                   50 trials of each case
#   scripts/concurrency.sh --trials 5        the short form CI runs
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${ZELT_BUILD_DIR:-build}
cmake --preset debug -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target zelt-pack ZELT_Install >/dev/null
python3 tools/concurrency.py --zelt-pack "$build/tools/zelt-pack" --window "$build/app/ZELT_Install" "$@"
