#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the window (release) and opens it on the bundled example
# profile: the folders in examples/data, archived into the build folder when you press Start.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF \
      -DTARVELO_WERROR=OFF >/dev/null
cmake --build "$BUILD" --target tarvelo -j "$JOBS"

OUT="$(cd "$BUILD" && pwd)/example"
DATA="$(pwd)/examples/data"
mkdir -p "$OUT/archives" "$OUT/logs"

# The bundled profile names its folders with two placeholders; put the real paths in.
profile=$(<examples/example.kvf)
profile=${profile//@EXAMPLE_DATA@/"$DATA"}
profile=${profile//@EXAMPLE_OUT@/"$OUT"}
printf '%s\n' "$profile" > "$OUT/example.kvf"
if [[ ! -f "$OUT/window-settings.kvs" ]]; then
  printf '[Application]\r\nLogFolder="%s/logs/"\r\nSaveLogs=True\r\nDefaultStartupFolder="%s"\r\n' \
    "$OUT" "$DATA" > "$OUT/window-settings.kvs"
fi

echo "Opening $OUT/example.kvf; archives go to $OUT/archives, logs to $OUT/logs"
exec "$BUILD/tarvelo" --settings "$OUT/window-settings.kvs" e "/file:$OUT/example.kvf"
