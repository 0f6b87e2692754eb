#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds tarvelo-run (release) and runs it on the bundled example
# profile: examples/data is archived into the build folder, then the archives and the log are
# listed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF \
      -DTARVELO_WERROR=OFF >/dev/null
cmake --build "$BUILD" --target tarvelo-run -j "$JOBS"

OUT="$(cd "$BUILD" && pwd)/example"
DATA="$(pwd)/examples/data"
rm -rf "$OUT"
mkdir -p "$OUT/archives" "$OUT/logs"

# The bundled profile names its folders with two placeholders; put the real paths in. The
# replacements are quoted, so no character of a path has a special meaning here.
profile=$(<examples/example.kvf)
profile=${profile//@EXAMPLE_DATA@/"$DATA"}
profile=${profile//@EXAMPLE_OUT@/"$OUT"}
printf '%s\n' "$profile" > "$OUT/example.kvf"
printf '[Application]\r\nLogFolder="%s/logs/"\r\nSaveLogs=True\r\n' "$OUT" > "$OUT/settings.kvs"

status=0
"$BUILD/tarvelo-run" --settings "$OUT/settings.kvs" --defaults "$OUT/example.kvf" || status=$?

echo
echo "Archives:"
find "$OUT/archives" -type f -name '*.zip' -printf '  %p (%s bytes)\n' | sort
echo "Log:"
find "$OUT/logs" -type f -printf '  %p\n'
if command -v unzip >/dev/null; then
  for archive in "$OUT"/archives/*/*.zip; do
    unzip -tq "$archive" >/dev/null && echo "  unzip -t: $(basename "$archive") OK"
  done
fi
exit "$status"
