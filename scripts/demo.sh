#!/usr/bin/env bash
# Builds the installer and starts it on a demo game, as a player would run it:
# current folder = the demo's unpacked archive, HOME = the demo's home (its Steam
# registry names the demo's sourcemods folder).
# The demo stays in the build folder, so a second run finds the translation installed
# and offers to remove it. Usage: scripts/demo.sh [--fresh]   (--fresh: new demo game)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh
build=${ZELT_BUILD_DIR:-build}
cmake --preset debug -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target ZELT_Install zelt-pack >/dev/null
demo=$root/$build/demo
if [ "${1:-}" = "--fresh" ] || [ ! -d "$demo/archive" ]; then
  rm -rf "$demo"
  "$build/tools/zelt-pack" demo "$demo" >/dev/null
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Aucun écran n'est disponible (ni DISPLAY ni WAYLAND_DISPLAY)."
  echo "Sans écran, le programme peut tourner hors écran, ses fenêtres de dialogue"
  echo "répondues et affichées sur la sortie d'erreur :"
  echo "  cd $build/demo/archive && HOME=../home QT_QPA_PLATFORM=offscreen \\"
  echo "    ZELT_TEST_ANSWERS=\"click-install|OK\" ../../app/ZELT_Install"
  exit 1
fi
echo "Jeu de démonstration : $demo/sourcemods/DRX"
cd "$demo/archive"
HOME=$demo/home exec "$root/$build/app/ZELT_Install"
