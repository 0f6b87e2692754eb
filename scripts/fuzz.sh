#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan in their own build folder
# and runs each for $FUZZ_SECONDS (default 60) seconds, seeded with its inputs in
# fuzz/targets.cmake (the fixture archives, fuzz/seeds/<target>/). New
# crash, leak or timeout inputs land in fuzz/regressions/<target>/; keep them there (they are
# replayed by CTest) and fix the fault. Exits non-zero when a target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD_DIR:-build/fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DTARVELO_FUZZ=ON -DTARVELO_TESTS=OFF -DTARVELO_SANITIZE=ON -DTARVELO_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null

status=0
for src in fuzz/*_fuzzer.cpp; do
  target=$(basename "$src" .cpp)
  name=${target%_fuzzer}
  cmake --build "$BUILD" --target "$target"
  work="$BUILD/corpus/$name"
  regressions="fuzz/regressions/$name"
  seeds=$(sed -n "s|^set(TARVELO_FUZZ_SEEDS_${name} \\\${PROJECT_SOURCE_DIR}/\\(.*\\))|\\1|p" \
            fuzz/targets.cmake)
  mkdir -p "$work" "$regressions"
  echo "fuzzing $target for ${FUZZ_SECONDS}s"
  if ! ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
       UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
       "$BUILD/fuzz/$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$regressions/" \
       "$work" ${seeds:+"$seeds"} "$regressions" 2>&1 | grep -v '^"' | tail -n 30; then
    status=1
  fi
done
exit $status
