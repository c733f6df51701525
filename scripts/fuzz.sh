#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang-14, ASan + UBSan, build-fuzz/) and runs each one,
# in parallel, from its committed seeds in fuzz/corpus/<target>/.
# Usage: scripts/fuzz.sh [-runs N | -time SECONDS] [-seed S] [TARGET...]
#   -runs N        executions per target (default 1000000)
#   -time SECONDS  run each target for that long instead
#   -seed S        libFuzzer's random seed: with -runs, the same inputs every time
#                  (what CI uses, so that its verdict can be reproduced)
#   TARGET         fuzz_load fuzz_patch fuzz_readpatch fuzz_convert fuzz_ini fuzz_steam
#                  fuzz_journal fuzz_record (default: all built)
# New inputs go to build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/<target>/,
# logs to build-fuzz/logs/<target>.log. Exit status 1 when any target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
limit=(-runs=1000000)
seed=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -runs) limit=("-runs=$2"); shift 2 ;;
    -time) limit=("-max_total_time=$2"); shift 2 ;;
    -seed) seed=("-seed=$2"); shift 2 ;;
    -*) echo "Usage : scripts/fuzz.sh [-runs N | -time SECONDES] [-seed S] [CIBLE...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
scripts/deps.sh
build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && [ -f "$f" ] && targets+=("$(basename "$f")"); done
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t" crashes="$build/artifacts/$t"
  mkdir -p "$work" "$crashes"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=("-dict=fuzz/$t.dict")
  "$build/fuzz/$t" "${limit[@]}" "${seed[@]}" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "${dict[@]}" "$work" "${seeds[@]}" \
    >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-16s %12s %8s %s\n' cible exécutions secondes résultat
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result="ÉCHEC (voir $build/logs/$t.log)"; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$build/logs/$t.log" | tail -1)
  printf '%-16s %12s %8s %s\n' "$t" "${runs:-?}" "${secs:-?}" "$result"
done
if [ $failed -ne 0 ]; then
  for t in "${targets[@]}"; do
    grep -q 'ERROR: \|runtime error\|deadly signal' "$build/logs/$t.log" && {
      echo "== $t"; grep -m1 -A30 'ERROR: \|runtime error\|deadly signal' "$build/logs/$t.log"; }
  done
fi
exit $failed
