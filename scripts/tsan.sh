#!/usr/bin/env bash
# Builds the layers that work on several threads (the ZIP engine's workers, transfers in the
# background, the run around them, the program that drives them) with ThreadSanitizer in a build
# folder of their own and runs their tests (not the long ones). A data race or a lock-order
# problem fails the test that shows it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${TSAN_BUILD_DIR:-build/tsan}
JOBS=${JOBS:-$(nproc)}
LAYERS=${TSAN_LAYERS:-zip delivery run cli}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_GUI=OFF \
  -DTARVELO_WERROR=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
targets=()
labels=()
for layer in $LAYERS; do
  targets+=("test_$layer")
  labels+=("$layer")
done
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"

# A second Ctrl-C, SIGTERM or SIGHUP ends tarvelo-run at once on purpose, leaving its threads
# unjoined: what that reports is no fault, so thread leaks are not reported.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=0}
label_regex="^($(IFS='|'; echo "${labels[*]}"))\$"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" -L "$label_regex")
