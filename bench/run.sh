#!/usr/bin/env bash
# Zips the benchmark corpora (a mixed tree, one ~1 GiB file, 100,000 tiny files) with Tarvelo's
# engine and with `zip -r -6`, `7z a -tzip -mx=5` and `bsdtar --format zip`, and prints wall time,
# CPU time, peak memory and archive size side by side. Everything is made under /tmp.
#
#   bash bench/run.sh            full corpora (about 1.4 GB, built once, ~30 s)
#   SMALL=1 bash bench/run.sh    quick variant (~140 MB)
#   ROUNDS=3 CORPORA="tree tiny" TOOLS="tarvelo zip" bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

ROOT=${BENCH_ROOT:-/tmp/tarvelo-bench}
CORPUS=${CORPUS:-$ROOT/corpus${SMALL:+-small}}
OUT=$ROOT/out
BUILD=${BUILD_DIR:-build/bench}
ROUNDS=${ROUNDS:-1}
CORPORA=${CORPORA:-tree big tiny}
SEVEN=$(command -v 7zz || command -v 7z || true)
TOOLS=${TOOLS:-tarvelo zip${SEVEN:+ 7z} bsdtar}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF -DTARVELO_WERROR=OFF >/dev/null
cmake --build "$BUILD" --target zip_bench >/dev/null
BENCH=$PWD/$BUILD/zip_bench

for c in $CORPORA; do
  if [[ ! -d $CORPUS/$c ]]; then
    echo "Building corpus '$c' in $CORPUS ..." >&2
    bash bench/make-corpus.sh "$CORPUS" "$c" >&2
  fi
done
mkdir -p "$OUT"

# Runs one archiver on one corpus; prints "wall cpu peakKiB size".
measure() {
  local tool=$1 dir=$2 archive=$OUT/$1.zip
  rm -f "$archive"
  local cmd
  case $tool in
    tarvelo) cmd=("$BENCH" --level 6 "$archive" "$dir") ;;
    zip)     cmd=(sh -c 'cd "$1" && exec zip -r -6 -q "$2" .' _ "$dir" "$archive") ;;
    7z)      cmd=(sh -c 'cd "$1" && exec "$3" a -tzip -mx=5 -bd -bso0 -bsp0 "$2" .' _ "$dir" "$archive" "$SEVEN") ;;
    bsdtar)  cmd=(sh -c 'cd "$1" && exec bsdtar --format zip -cf "$2" .' _ "$dir" "$archive") ;;
  esac
  # Warm the page cache right before measuring: idle pages are dropped within a minute here.
  tar -cf - -C "$dir" . | cat >/dev/null
  /usr/bin/python3 - "$archive" "${cmd[@]}" <<'PY'
import os, resource, subprocess, sys, time
archive, cmd = sys.argv[1], sys.argv[2:]
start = time.monotonic()
subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - start
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{wall:.2f} {ru.ru_utime + ru.ru_stime:.2f} {ru.ru_maxrss} {os.path.getsize(archive)}")
PY
}

printf '%-6s %-8s %9s %9s %10s %14s %8s\n' corpus tool "wall s" "cpu s" "peak MiB" "size bytes" "vs zip"
for c in $CORPORA; do
  declare -A wall=() size=() line=()
  for round in $(seq "$ROUNDS"); do
    for t in $TOOLS; do
      read -r w cpu peak sz < <(measure "$t" "$CORPUS/$c")
      # Keep the best wall time of the rounds.
      if [[ -z ${wall[$t]:-} ]] || awk "BEGIN{exit !($w < ${wall[$t]})}"; then
        wall[$t]=$w; size[$t]=$sz
        line[$t]=$(printf '%-6s %-8s %9s %9s %10.1f %14s' "$c" "$t" "$w" "$cpu" "$(awk "BEGIN{print $peak/1024}")" "$sz")
      fi
    done
  done
  for t in $TOOLS; do
    rel="-"
    if [[ -n ${wall[zip]:-} ]]; then
      rel=$(awk "BEGIN{printf \"%.2fx %+.2f%%\", ${wall[$t]}/${wall[zip]}, (${size[$t]}/${size[zip]}-1)*100}")
    fi
    echo "${line[$t]} $rel"
  done
  unset wall size line
done
rm -rf "$OUT"
