#!/usr/bin/env bash
# Takes the screenshots of docs/ from the real program under Xvfb (with a plain
# window manager for the title bars): the directory view, the progress view during a
# copy, the error dialog and the log window. Then the same program on a 1280 x 800
# screen at 1x, 1.5x and 2x (QT_SCALE_FACTOR): the directory view, the check window, the
# error dialog and the log's save dialog, into build/screenshots/ (or
# $ZELT_SCREENSHOTS), to be looked at, not committed.
# Usage: scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh openbox imagemagick
build=${ZELT_BUILD_DIR:-build}
cmake --preset debug -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target ZELT_Install zelt-pack >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot OUT SECONDS SETUP ANSWERS [SCREEN [SCALE]]: a fresh demo, SETUP run in it, the
# program started with ANSWERS on a screen of SCREEN pixels (640x420 by default) scaled
# by SCALE, the screen taken into OUT after SECONDS, then the program stopped.
shot() {
  local out=$1 wait=$2 setup=$3 answers=$4 screen=${5:-640x420} scale=${6:-1}
  local demo
  case $out in /*) ;; *) out=$root/$out ;; esac
  demo=$(mktemp -d -p "$work")
  "$build/tools/zelt-pack" demo "$demo" >/dev/null
  (cd "$demo" && eval "$setup")
  xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    openbox >/dev/null 2>&1 &
    sleep 0.5
    cd "$1/archive"
    QT_SCALE_FACTOR=$6 HOME=$1/home ZELT_TEST_ANSWERS=$2 "$3" 2>/dev/null &
    app=$!
    sleep "$4"
    import -window root "$5"
    kill $app 2>/dev/null || true
  ' _ "$demo" "$answers" "$root/$build/app/ZELT_Install" "$wait" "$out" "$scale"
  rm -rf "$demo"
  echo "${out#"$root"/}"
}

readonly_file="chmod a-w sourcemods/DRX/scripts/titles.txt"
mkdir -p docs
shot docs/screen-directory.png 3 ":" ""
shot docs/screen-error.png 5 "$readonly_file" "click-install"
shot docs/screen-log.png 5 "$readonly_file" "click-install|Voir les logs"
# A large added file (3 GiB) keeps the check of the sources (its first seconds) and then
# the copy on the screen long enough.
large_file="$root/scripts/demo-large-file.sh . $root/$build/tools/zelt-pack 3072"
shot docs/screen-progress.png 6 "$large_file" "click-install"

scaled=${ZELT_SCREENSHOTS:-$build/screenshots}
mkdir -p "$scaled"
for scale in 1 1.5 2; do
  shot "$scaled/directory-$scale.png" 3 ":" "" 1280x800 "$scale"
  shot "$scaled/check-$scale.png" 2.5 "$large_file" "click-install" 1280x800 "$scale"
  shot "$scaled/error-$scale.png" 5 "$readonly_file" "click-install" 1280x800 "$scale"
  shot "$scaled/save-$scale.png" 6 "$readonly_file" "click-install|Voir les logs|save-as" \
    1280x800 "$scale"
done
