#!/usr/bin/env bash
# Takes the screenshots of docs/ from the real program under Xvfb (with a plain
# window manager for the title bars): the directory view, the progress view during a
# copy, the error dialog and the log window. Usage: scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh openbox imagemagick
build=${ZELT_BUILD_DIR:-build}
cmake --preset debug -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target ZELT_Install zelt-pack >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME SECONDS SETUP ANSWERS: a fresh demo, SETUP run in it, the program started
# with ANSWERS, the screen taken after SECONDS, then the program stopped.
shot() {
  local name=$1 wait=$2 setup=$3 answers=$4 demo=$work/$1
  "$build/tools/zelt-pack" demo "$demo" >/dev/null
  (cd "$demo" && eval "$setup")
  xvfb-run -a -s "-screen 0 640x420x24" bash -c '
    openbox >/dev/null 2>&1 &
    sleep 0.5
    cd "$1/archive"
    HOME=$1/home ZELT_TEST_ANSWERS=$2 "$3" 2>/dev/null &
    app=$!
    sleep "$4"
    import -window root "$5"
    kill $app 2>/dev/null || true
  ' _ "$demo" "$answers" "$root/$build/app/ZELT_Install" "$wait" "$root/docs/$name.png"
  echo "docs/$name.png"
}

mkdir -p docs
shot screen-directory 3 ":" ""
shot screen-error 5 "chmod a-w sourcemods/DRX/scripts/titles.txt" "click-install"
shot screen-log 5 "chmod a-w sourcemods/DRX/scripts/titles.txt" "click-install|Voir les logs"
# A large added file keeps the copy on the screen long enough.
shot screen-progress 4 "$root/scripts/demo-large-file.sh . $root/$build/tools/zelt-pack" "click-install"
