#!/usr/bin/env bash
# Runs the tests under the sanitizers.
#   asan: the whole CTest suite built with AddressSanitizer + UndefinedBehaviorSanitizer
#         (leak checking on), in build-asan/.
#   tsan: the threaded tests (CTest label "threaded": background actions and hand-offs)
#         built with ThreadSanitizer, in build-tsan/.
# Usage: scripts/sanitize.sh [asan] [tsan]     (both when none is named)
# Builds with -O1 and without benchmarks, to stay within CI's time on two cores (presets
# asan and tsan of CMakePresets.json).
# Any sanitizer report fails the run (halt_on_error / exitcode).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh
jobs=$(nproc)
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(asan tsan)

supp="$root/scripts/sanitizers"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
export QT_QPA_PLATFORM=offscreen


for mode in "${modes[@]}"; do
  case "$mode" in
    asan)
      echo "== ASan + UBSan : toute la suite (build-asan)"
      cmake --preset asan >/dev/null
      cmake --build build-asan -j "$jobs"
      (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 900)
      ;;
    tsan)
      echo "== TSan : tests à plusieurs fils (build-tsan)"
      cmake --preset tsan >/dev/null
      cmake --build build-tsan -j "$jobs"
      cd build-tsan
      # The tests marked THREADED in zelt_add_test: background actions and hand-offs.
      ctest --output-on-failure -j "$jobs" --timeout 900 -L threaded
      cd "$root"
      ;;
    *)
      echo "Usage : scripts/sanitize.sh [asan] [tsan]" >&2
      exit 2
      ;;
  esac
done
