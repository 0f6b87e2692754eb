#!/usr/bin/env bash
# Tests archives of the benchmark corpora (a mixed tree, one ~1 GiB file, 100,000 tiny files)
# with Tarvelo's TestArchive and with `unzip -tq` and `7z t`, and prints wall time, CPU time and
# peak memory side by side. The archives are made once by `zip -r -6` (so every tester reads the
# same bytes) and kept under /tmp for the next run.
#
#   bash bench/test_bench.sh            full corpora (built once by bench/make-corpus.sh)
#   SMALL=1 bash bench/test_bench.sh    quick variant
#   ROUNDS=3 CORPORA="tree tiny" TOOLS="tarvelo unzip" bash bench/test_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

ROOT=${BENCH_ROOT:-/tmp/tarvelo-bench}
CORPUS=${CORPUS:-$ROOT/corpus${SMALL:+-small}}
ARCHIVES=$ROOT/test-archives${SMALL:+-small}
BUILD=${BUILD_DIR:-build/bench}
ROUNDS=${ROUNDS:-3}
CORPORA=${CORPORA:-tree big tiny}
SEVEN=$(command -v 7zz || command -v 7z || true)
TOOLS=${TOOLS:-tarvelo unzip${SEVEN:+ 7z}}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF -DTARVELO_WERROR=OFF >/dev/null
cmake --build "$BUILD" --target test_bench >/dev/null
BENCH=$PWD/$BUILD/test_bench

mkdir -p "$ARCHIVES"
for c in $CORPORA; do
  if [[ ! -d $CORPUS/$c ]]; then
    echo "Building corpus '$c' in $CORPUS ..." >&2
    bash bench/make-corpus.sh "$CORPUS" "$c" >&2
  fi
  if [[ ! -f $ARCHIVES/$c.zip ]]; then
    echo "Zipping '$c' with zip -r -6 ..." >&2
    (cd "$CORPUS/$c" && zip -r -6 -q "$ARCHIVES/$c.tmp.zip" .) && mv "$ARCHIVES/$c.tmp.zip" "$ARCHIVES/$c.zip"
  fi
done

# Runs one tester on one archive; prints "wall cpu peakKiB". A tester that fails aborts.
measure() {
  local tool=$1 archive=$2 cmd
  case $tool in
    tarvelo) cmd=("$BENCH" "$archive") ;;
    unzip)   cmd=(unzip -tq "$archive") ;;
    7z)      cmd=("$SEVEN" t -bd -bso0 -bsp0 "$archive") ;;
  esac
  # Warm the page cache right before measuring: idle pages are dropped within a minute here.
  cat "$archive" >/dev/null
  /usr/bin/python3 - "${cmd[@]}" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - start
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{wall:.2f} {ru.ru_utime + ru.ru_stime:.2f} {ru.ru_maxrss}")
PY
}

printf '%-6s %-8s %9s %9s %10s %8s\n' corpus tool "wall s" "cpu s" "peak MiB" "vs unzip"
for c in $CORPORA; do
  declare -A wall=() line=()
  for round in $(seq "$ROUNDS"); do
    # Alternate the order so drift of the host does not favour one tool.
    order=$TOOLS
    if (( round % 2 == 0 )); then order=$(echo "$TOOLS" | tr ' ' '\n' | tac | tr '\n' ' '); fi
    for t in $order; do
      read -r w cpu peak < <(measure "$t" "$ARCHIVES/$c.zip")
      if [[ -z ${wall[$t]:-} ]] || awk "BEGIN{exit !($w < ${wall[$t]})}"; then
        wall[$t]=$w
        line[$t]=$(printf '%-6s %-8s %9s %9s %10.1f' "$c" "$t" "$w" "$cpu" "$(awk "BEGIN{print $peak/1024}")")
      fi
    done
  done
  for t in $TOOLS; do
    rel="-"
    if [[ -n ${wall[unzip]:-} ]]; then rel=$(awk "BEGIN{printf \"%.2fx\", ${wall[$t]}/${wall[unzip]}}"); fi
    echo "${line[$t]} $rel"
  done
  unset wall line
done
