#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan/UBSan into build-fuzz/
# and runs each one in turn (not part of CI).
#   scripts/fuzz.sh [RUNS] [TARGET...]     RUNS executions per target (default 10000000)
#   FUZZ_MAX_TIME=5400 limits each run to that many seconds (default 5400)
#   FUZZ_JOBS=2 runs that many targets at a time (default 1), one core each
# Corpora are kept in build-fuzz/corpus/<target>; crashes land in build-fuzz/crashes/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
runs=${1:-10000000}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_global_cfg fuzz_query_params fuzz_json_values)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEROLAN_FUZZ=ON \
  -DMEROLAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}"

# Recording every allocation's stack makes long runs slower and slower (the
# stack depot only grows); checks are unchanged without it. Rerun a crash
# input with the default options for the allocation stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

mkdir -p "$build/crashes"
fuzz_one() {
  local t=$1
  local corpus="$build/corpus/$t" start rc secs execs
  mkdir -p "$corpus"
  # A few seeds of the real shapes.
  case $t in
    fuzz_global_cfg) printf 'APPDB.SERVER=10.0.0.5\r\nAPPDB.PORT=3307\r\nAPPDB.PASSWORD=AaAb\r\n' >"$corpus/seed1" ;;
    fuzz_query_params) printf "select * from t where a=:a and b='x:y' -- :c\n and d=\`:e\` /* :f */ and g=x:g" >"$corpus/seed1" ;;
    fuzz_json_values) printf '12.5' >"$corpus/seed1"; printf '2019-08-24 20:11:22.1' >"$corpus/seed2" ;;
  esac
  start=$(date +%s)
  set +e
  QT_QPA_PLATFORM=offscreen "$build/fuzz/$t" -runs="$runs" -max_total_time="${FUZZ_MAX_TIME:-5400}" \
    -artifact_prefix="$build/crashes/$t-" -print_final_stats=1 "$corpus" 2>"$build/$t.log"
  rc=$?
  set -e
  secs=$(( $(date +%s) - start ))
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || echo '?')
  echo "$t executions=$execs seconds=$secs exit=$rc"
  [ $rc -eq 0 ] || tail -40 "$build/$t.log"
  return $rc
}

status=0
jobs_max=${FUZZ_JOBS:-1}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
    wait -n || status=1
  done
  fuzz_one "$t" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do
  wait -n || status=1
done
exit $status
