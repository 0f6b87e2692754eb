#!/usr/bin/env bash
# What a whole run costs over the ZIP engine alone: zips each benchmark corpus with zip_bench
# (the engine, level 6) and with tarvelo-run on a one-entry profile with the same settings
# (built-in ZIP, level index 2 = 6, empty folders stored, no verification), alternating, and
# prints the median times and the overhead.
#
#   bench/run_overhead.sh [CORPUS_DIR] [tree] [tiny] [big]   (default: /tmp/tarvelo-corpus tree tiny)
#
# Environment: BUILD_DIR [build/release], ROUNDS [3], SMALL=1 for the quick corpora.
set -euo pipefail
cd "$(dirname "$0")/.."

CORPUS=${1:-/tmp/tarvelo-corpus}
shift || true
WHAT=("$@")
[[ ${#WHAT[@]} -eq 0 ]] && WHAT=(tree tiny)
BUILD=${BUILD_DIR:-build/release}
ROUNDS=${ROUNDS:-3}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF \
      -DTARVELO_WERROR=OFF >/dev/null
cmake --build "$BUILD" --target tarvelo-run zip_bench >/dev/null

for name in "${WHAT[@]}"; do
  [[ -d "$CORPUS/$name" ]] || bash bench/make-corpus.sh "$CORPUS" "$name" >/dev/null
done

WORK=$(mktemp -d /tmp/tarvelo-overhead-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
printf '[Application]\r\nLogFolder="%s/logs/"\r\n' "$WORK" > "$WORK/settings.kvs"

seconds() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-6s %12s %12s %9s\n' corpus "engine (s)" "run (s)" overhead
for name in "${WHAT[@]}"; do
  folder="$CORPUS/$name"
  printf '[]\r\nArchiveFormat=0\r\nAppendDateTime=False\r\nCompressionLevel=2\r\nStoreEmptyFolders=True\r\nVerifyArchives=False\r\nFolderCount=1\r\nFolder0="%s|"\r\nArchiveName0="run"\r\nDestinationFolder0="%s"\r\n' \
    "$folder" "$WORK" > "$WORK/profile.kvf"
  find "$folder" -type f -exec cat {} + >/dev/null  # warm the page cache
  engine=()
  run=()
  for ((i = 0; i < ROUNDS; i++)); do
    rm -f "$WORK/engine.zip" "$WORK/run.zip"
    t0=$(seconds)
    "$BUILD/zip_bench" --level 6 "$WORK/engine.zip" "$folder" >/dev/null
    t1=$(seconds)
    "$BUILD/tarvelo-run" --settings "$WORK/settings.kvs" --defaults "$WORK/profile.kvf" \
      >/dev/null 2>&1
    t2=$(seconds)
    engine+=("$(minus "$t1" "$t0")")
    run+=("$(minus "$t2" "$t1")")
  done
  e=$(printf '%s\n' "${engine[@]}" | median)
  r=$(printf '%s\n' "${run[@]}" | median)
  printf '%-6s %12.2f %12.2f %8.1f%%\n' "$name" "$e" "$r" "$(awk -v r="$r" -v e="$e" 'BEGIN { print (r / e - 1) * 100 }')"
done
