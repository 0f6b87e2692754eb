#!/usr/bin/env bash
# Starts the real window under Xvfb with the openbox window manager and saves PNG screenshots:
# the empty window, the folder page with the example profile, the folder options dialog, and the
# progress page during and after a run. Output: docs/screenshots/ (or $SHOT_DIR).
# TARVELO_BIN names an already built program instead of building one in $BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
SHOTS=${SHOT_DIR:-docs/screenshots}
if [[ -z "${TARVELO_BIN:-}" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF \
        -DTARVELO_WERROR=OFF >/dev/null
  cmake --build "$BUILD" --target tarvelo -j "$JOBS"
fi
BIN=$(realpath "${TARVELO_BIN:-$BUILD/tarvelo}")
mkdir -p "$BUILD"

WORK="$(cd "$BUILD" && pwd)/screenshots"
DATA="$(pwd)/examples/data"
rm -rf "$WORK"
mkdir -p "$WORK/archives" "$WORK/logs" "$WORK/runtime" "$SHOTS"
chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"

profile=$(<examples/example.kvf)
profile=${profile//@EXAMPLE_DATA@/"$DATA"}
profile=${profile//@EXAMPLE_OUT@/"$WORK"}
printf '%s\n' "$profile" > "$WORK/example.kvf"
printf '[Application]\r\nLogFolder="%s/logs/"\r\nSaveLogs=True\r\nFirstTimeHelp=True\r\nDisplayHelp=True\r\nDefaultStartupFolder="%s"\r\n' \
  "$WORK" "$DATA" > "$WORK/settings.kvs"

# A profile that runs long enough to be seen at work: incompressible files.
mkdir -p "$WORK/big data"
for i in 1 2 3 4 5 6; do
  head -c $((24 * 1024 * 1024)) /dev/urandom > "$WORK/big data/part $i.bin"
done
cat > "$WORK/big.kvf" <<KVF
[]
AppendDateTime=False
ArchiveFormat=0
CompressionLevel=3
VerifyArchives=True
Folder0="$DATA/documents|"
ArchiveName0="documents"
DestinationFolder0="$WORK/archives"
Folder1="$WORK/big data|"
ArchiveName1="big data"
DestinationFolder1="$WORK/archives"
Folder2="$DATA/projects|"
ArchiveName2="projects"
DestinationFolder2="$WORK/archives"
FolderCount=3
KVF

DISPLAY_NUMBER=${DISPLAY_NUMBER:-97}
export DISPLAY=":$DISPLAY_NUMBER"
Xvfb "$DISPLAY" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
sleep 1
openbox >/dev/null 2>&1 &
WM=$!
APP=""
cleanup() {
  [[ -n "$APP" ]] && kill "$APP" 2>/dev/null || true
  kill "$WM" "$XVFB" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1

start_window() {
  "$BIN" --settings "$WORK/settings.kvs" "$@" >/dev/null 2>&1 &
  APP=$!
  xdotool search --sync --onlyvisible --pid "$APP" --name "Tarvelo" >/dev/null
  sleep 2
  # Searched again once the window has settled: a window seen while it starts may be gone.
  WIN=$(xdotool search --onlyvisible --pid "$APP" --name "Tarvelo" | head -1)
  xdotool windowactivate --sync "$WIN" 2>/dev/null || true
  sleep 0.5
}

shoot() {  # window id, file name
  import -window "$1" -frame "$SHOTS/$2" 2>/dev/null || import -window "$1" "$SHOTS/$2"
  echo "  $SHOTS/$2"
}

close_window() {
  wmctrl -i -c "$WIN"
  for _ in $(seq 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.2; done
  kill "$APP" 2>/dev/null || true
  APP=""
}

# The list's first row, relative to the window: right of the explorer pane, below the header.
click_first_row() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  xdotool mousemove --window "$WIN" $((WIDTH / 4 + 120)) 118 click 1
}

echo "Screenshots:"
start_window
shoot "$WIN" empty.png
close_window

start_window e "/file:$WORK/example.kvf"
click_first_row
sleep 1
shoot "$WIN" main.png
xdotool key --window "$WIN" F2
DIALOG=$(xdotool search --sync --onlyvisible --name "Folder options" | head -1)
sleep 1
shoot "$DIALOG" folder-options.png
xdotool windowactivate --sync "$DIALOG" 2>/dev/null || true
xdotool key Escape  # to the dialog, which has the focus
sleep 0.5
close_window

start_window e "/file:$WORK/big.kvf"
xdotool key --window "$WIN" F9
# The run takes a second or two: pictures are taken until its log appears, and the last one
# taken while it was still going is the progress picture.
for _ in $(seq 600); do
  import -window "$WIN" -frame "$WORK/during.png" 2>/dev/null || true
  [[ -n "$(ls -A "$WORK/logs")" ]] && break
  [[ -s "$WORK/during.png" ]] && mv "$WORK/during.png" "$SHOTS/progress.png"
  sleep 0.1
done
echo "  $SHOTS/progress.png"
sleep 1
shoot "$WIN" finished.png
xdotool key --window "$WIN" F9   # OK
sleep 0.5
close_window
