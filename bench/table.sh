#!/usr/bin/env bash
# Prints the engine's target table in one run, side by side with the peers: writing at level 6
# against `zip -r -6`, the archive size against zip's, `tarvelo-run --test` against `unzip -tq`
# (both on zip's archive, so they read the same bytes), and the peak memory of each run; every
# figure the median of ROUNDS rounds, the writer with 2 threads and with 1, the tester with the
# default (one thread per core) and, through bench/test_bench, with 1.
#
#   bash bench/table.sh                 full corpora (built once by bench/make-corpus.sh)
#   SMALL=1 bash bench/table.sh         quick variant
#   ROUNDS=5 CORPORA="tree tiny" bash bench/table.sh
set -euo pipefail
cd "$(dirname "$0")/.."

ROOT=${BENCH_ROOT:-/tmp/tarvelo-bench}
CORPUS=${CORPUS:-$ROOT/corpus${SMALL:+-small}}
OUT=$ROOT/table-out
BUILD=$(realpath -m "${BUILD_DIR:-build/bench}")
ROUNDS=${ROUNDS:-3}
CORPORA=${CORPORA:-tree big tiny}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF -DTARVELO_WERROR=OFF >/dev/null
cmake --build "$BUILD" --target zip_bench tarvelo-run test_bench >/dev/null
ZIPBENCH=$BUILD/zip_bench
TESTBENCH=$BUILD/test_bench
RUNNER=$BUILD/tarvelo-run

for c in $CORPORA; do
  if [[ ! -d $CORPUS/$c ]]; then
    echo "Building corpus '$c' in $CORPUS ..." >&2
    bash bench/make-corpus.sh "$CORPUS" "$c" >&2
  fi
done
rm -rf "$OUT"
mkdir -p "$OUT"

# Runs a command; prints "wall peakKiB". A failing command aborts the table.
timed() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - start
print(f"{wall:.3f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
PY
}

warm() { tar -cf - -C "$1" . | cat >/dev/null; }

# One measurement: kind (write/test), tool, corpus. Prints "wall peakKiB size".
measure() {
  local kind=$1 tool=$2 c=$3 dir=$CORPUS/$3 archive w peak size=0
  # What earlier steps left to write back (zip does not sync its archive) must not be done by
  # the kernel while this one is timed.
  sync
  if [[ $kind == write ]]; then
    archive=$OUT/$c-$tool.zip
    rm -f "$archive"
    warm "$dir"
    case $tool in
      zip) read -r w peak < <(timed sh -c 'cd "$1" && exec zip -r -6 -q "$2" .' _ "$dir" "$archive") ;;
      t1)  read -r w peak < <(timed "$ZIPBENCH" --threads 1 --level 6 "$archive" "$dir") ;;
      t2)  read -r w peak < <(timed "$ZIPBENCH" --threads 2 --level 6 "$archive" "$dir") ;;
    esac
    size=$(stat -c %s "$archive")
  else
    archive=$OUT/$c-zip.zip
    cat "$archive" >/dev/null
    case $tool in
      unzip) read -r w peak < <(timed unzip -tq "$archive") ;;
      tv)    read -r w peak < <(timed "$RUNNER" --test "$archive") ;;
      tt1)   read -r w peak < <(timed "$TESTBENCH" --threads 1 "$archive") ;;
    esac
  fi
  echo "$w $peak $size"
}

median() { sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

declare -A R
for c in $CORPORA; do
  for round in $(seq "$ROUNDS"); do
    # Alternate the order so drift of the host favours no tool.
    writers="zip t2 t1"; testers="unzip tv tt1"
    if (( round % 2 == 0 )); then writers="t1 t2 zip"; testers="tt1 tv unzip"; fi
    for t in $writers; do
      read -r w p s < <(measure write "$t" "$c")
      R[$c,w,$t]+="$w "; R[$c,wm,$t]+="$p "; R[$c,ws,$t]=$s
      echo "  $c write $t round $round: ${w}s ${p}KiB $s bytes" >&2
    done
    for t in $testers; do
      read -r w p s < <(measure test "$t" "$c")
      R[$c,t,$t]+="$w "; R[$c,tm,$t]+="$p "
      echo "  $c test  $t round $round: ${w}s ${p}KiB" >&2
    done
  done
done

med() { echo "$1" | tr ' ' '\n' | grep . | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2fx", a/b}'; }
mib() { awk -v k="$1" 'BEGIN{printf "%.1f", k/1024}'; }

echo
echo "Median of $ROUNDS rounds; ratio = Tarvelo's wall time / the peer's in the same run."
printf '%-44s' ""; for c in $CORPORA; do printf '%20s' "$c"; done; echo
row() {  # label, a function printing one cell (given the corpus first), its other arguments
  local label=$1 fn=$2; shift 2
  printf '%-44s' "$label"
  for c in $CORPORA; do printf '%20s' "$("$fn" "$c" "$@")"; done; echo
}
cell_wt() { ratio "$(med "${R[$1,w,$2]}")" "$(med "${R[$1,w,zip]}")"; }
cell_tt() { ratio "$(med "${R[$1,t,$2]}")" "$(med "${R[$1,t,unzip]}")"; }
cell_size() { awk -v a="${R[$1,ws,$2]}" -v b="${R[$1,ws,zip]}" 'BEGIN{printf "%+.2f%%", (a/b-1)*100}'; }
cell_sec() { printf '%.2f s' "$(med "${R[$1,$2,$3]}")"; }
cell_mem() { printf '%s MiB' "$(mib "$(med "${R[$1,$2,$3]}")")"; }
cell_scale() { ratio "$(med "${R[$1,$2,$3]}")" "$(med "${R[$1,$2,$4]}")"; }
row "write, level 6, vs zip -r -6 (2 threads)" cell_wt t2
row "write, level 6, vs zip -r -6 (1 thread)" cell_wt t1
row "archive size vs zip -6 (2 threads)" cell_size t2
row "archive size vs zip -6 (1 thread)" cell_size t1
row "--test vs unzip -tq" cell_tt tv
row "test, 1 thread, vs unzip -tq" cell_tt tt1
row "peak RSS, write (2 threads)" cell_mem wm t2
row "peak RSS, write (1 thread)" cell_mem wm t1
row "peak RSS, --test" cell_mem tm tv
row "scaling 1 -> 2 threads, write" cell_scale w t1 t2
row "scaling 1 -> 2 threads, test" cell_scale t tt1 tv
row "wall: zip -r -6" cell_sec w zip
row "wall: Tarvelo write (2 threads)" cell_sec w t2
row "wall: Tarvelo write (1 thread)" cell_sec w t1
row "wall: unzip -tq" cell_sec t unzip
row "wall: Tarvelo --test" cell_sec t tv
row "wall: Tarvelo test, 1 thread" cell_sec t tt1
rm -rf "$OUT"
