#!/usr/bin/env bash
# Runs a window test on a display of its own, as a player's X11 session would be:
#   scripts/x11-test.sh WM PROGRAM [ARGUMENTS...]
# WM is "none" (a bare X server, nothing stacks or focuses the windows) or "openbox" (a
# window manager that raises a window on a click). The display is a fresh Xvfb, picked
# by the server itself (-displayfd), so that several tests can run at once. The Debian
# packages come from scripts/deps.sh (xvfb, openbox, xdotool).
set -euo pipefail
wm=$1
shift
dir=$(mktemp -d)
trap 'kill "${wm_pid:-}" "${x_pid:-}" 2>/dev/null || true; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
x_pid=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { echo "Xvfb did not start:"; cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$dir/display")
case $wm in
  none) ;;
  openbox)
    openbox --sm-disable >"$dir/wm.log" 2>&1 &
    wm_pid=$!
    # Ready once it has loaded its theme and taken the windows already there (its
    # _OB_THEME and client lists appear then; its _NET_SUPPORTING_WM_CHECK comes before,
    # while a window mapped in that gap waits unframed). A loaded machine takes seconds.
    ready() { xprop -root 2>/dev/null | grep -q '^_NET_CLIENT_LIST_STACKING'; }
    for _ in $(seq 600); do ready && break; sleep 0.05; done
    ready || { echo "openbox did not take the screen within 30 s:"; cat "$dir/wm.log"; exit 1; }
    ;;
  *) echo "unknown window manager: $wm"; exit 2 ;;
esac
# Under AddressSanitizer (scripts/sanitize.sh): Qt's X11 platform reads the keyboard map
# through libxkbcommon-x11, whose strndup on a buffer without a final NUL the strict
# string checks report; that check alone is left out here.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
status=0
QT_QPA_PLATFORM=xcb ZELT_TEST_WM=$wm "$@" || status=$?
if [ "$status" -ne 0 ]; then
  # What the servers said, for a failure seen only elsewhere.
  echo "== Xvfb:"; cat "$dir/xvfb.log"
  [ -f "$dir/wm.log" ] && { echo "== $wm:"; cat "$dir/wm.log"; }
fi
exit "$status"
