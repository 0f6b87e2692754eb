#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tarvelo with AddressSanitizer and UBSan, and runs the
# whole test suite (CTest), after fuzzing the archive reader briefly and running the threaded
# layers' tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Style and layering first: they take seconds and name the offending lines.
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
python3 scripts/check-includes.py

BUILD=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVELO_SANITIZE=ON -DTARVELO_WERROR=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g"
cmake --build "$BUILD" -j "$JOBS"

# A short fuzzing round of the archive reader first, so CTest's summary is the last word.
if [[ -x scripts/fuzz.sh ]]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash scripts/fuzz.sh
fi

# The layers that work on several threads once more, under ThreadSanitizer (a build of its own).
bash scripts/tsan.sh

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS")
