#!/usr/bin/env bash
# Starts the real window under Xvfb with the openbox window manager and saves PNG screenshots:
# the empty window, the folder page with the example profile, the folder options dialog, the
# multi-entry edit dialog, the about box, the licence question of the first start (over a
# sample text), each page of the Preferences dialog, the option pages of a profile
# that mails and uploads its archives, the options pages "Clear files" and "Services" with the
# mask editor, the FTP site manager, the progress page during and after a run, and the two tool
# windows after a run. Output:
# docs/screenshots/ (or $SHOT_DIR).
# TARVELO_BIN names an already built program instead of building one in $BUILD_DIR.
# ONLY=tools takes the tool windows' pictures alone.
#
# The window runs in a throwaway root (a private mount namespace, as root) whose only home is
# /home/user, with the example data under /home/user/Documents: the pictures show neutral paths,
# none of the machine that made them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

if [[ $(id -u) -ne 0 ]]; then
  echo "screenshots.sh: run as root (the window runs in a throwaway root of its own)" >&2
  exit 1
fi

BUILD=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
SHOTS=${SHOT_DIR:-docs/screenshots}
if [[ -z "${TARVELO_BIN:-}" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF \
        -DTARVELO_WERROR=OFF >/dev/null
  cmake --build "$BUILD" --target tarvelo -j "$JOBS"
fi
BIN=$(realpath "${TARVELO_BIN:-$BUILD/tarvelo}")
mkdir -p "$SHOTS"

# The throwaway root: the system's programs and libraries bound in read-only, a home of its own.
ROOT=$(mktemp -d /tmp/tarvelo-shots.XXXXXX)
HOME_IN=/home/user
DOCS_IN=$HOME_IN/Documents
WORK="$ROOT$HOME_IN"     # the home as seen from outside
mkdir -p "$ROOT"/{usr,etc,dev,proc,tmp/.X11-unix,opt/tarvelo,run} "$WORK/Documents" \
         "$WORK/Backups/archives" "$WORK/.local/share/tarvelo/logs" "$WORK/.runtime"
chmod 1777 "$ROOT/tmp"
chmod 700 "$WORK/.runtime"
for link in bin lib lib64 sbin; do
  [[ -L /$link ]] && ln -s "$(readlink /$link)" "$ROOT/$link"
done
cp "$BIN" "$ROOT/opt/tarvelo/tarvelo"
cp -r docs "$ROOT/opt/tarvelo/docs"
cp -r examples/data/. "$WORK/Documents/"
LOGS="$WORK/.local/share/tarvelo/logs"

profile=$(<examples/example.kvf)
profile=${profile//@EXAMPLE_DATA@/"$DOCS_IN"}
profile=${profile//@EXAMPLE_OUT@/"$HOME_IN/Backups"}
printf '%s\n' "$profile" > "$WORK/Documents/example.kvf"
printf '[Application]\r\nLogFolder="%s/"\r\nSaveLogs=True\r\nFirstTimeHelp=True\r\nDisplayHelp=True\r\nDefaultStartupFolder="%s"\r\n' \
  "$HOME_IN/.local/share/tarvelo/logs" "$DOCS_IN" > "$WORK/settings.kvs"
# A mail server for the Preferences' E-mail page.
printf 'SMTPServer="mail.example.org"\r\nSMTPPort=587\r\nSMTPAuthenticate=True\r\nSMTPUser="backup"\r\nSMTPEMail="backup@example.org"\r\n' \
  >> "$WORK/settings.kvs"

# A profile that mails its archives and the log and uploads the archives, for the option pages,
# with a saved FTP site for the FTP page's lookup.
options_profile=$(<examples/example.kvf)
options_profile=${options_profile//@EXAMPLE_DATA@/"$DOCS_IN"}
options_profile=${options_profile//@EXAMPLE_OUT@/"$HOME_IN/Backups"}
printf '%s\n' "$options_profile" 'SendEMail=True' 'EMailAddress="admin@example.org"' \
  'MailArchives=True' 'MailArchivesTo="vault@example.org"' 'UploadToFTP=True' \
  'FTPServer="ftp.example.org"' 'FTPPort=21' 'FTPUser="backup"' 'FTPFolder="/backups"' \
  'ExecuteAfterComplete="/usr/bin/notify-send"' 'ExecuteAfterCompleteParameters="Backup done"' \
  'ExecuteOnlyIfSuccess=True' > "$WORK/Documents/delivery.kvf"
printf 'FTPSites=1\r\nFTPSiteName1="Backup server"\r\nFTPSiteHost1="ftp.example.org"\r\nFTPSitePort1=21\r\nFTPSiteUserName1="backup"\r\nFTPSiteRemoteDir1="/backups"\r\n' \
  >> "$WORK/settings.kvs"

# A profile that runs long enough to be seen at work: incompressible files.
mkdir -p "$WORK/Videos/holiday"
for i in 1 2 3 4 5 6; do
  head -c $((24 * 1024 * 1024)) /dev/urandom > "$WORK/Videos/holiday/part $i.bin"
done
cat > "$WORK/Documents/big.kvf" <<KVF
[]
AppendDateTime=False
ArchiveFormat=0
CompressionLevel=3
VerifyArchives=True
Folder0="$DOCS_IN/documents|"
ArchiveName0="documents"
DestinationFolder0="$HOME_IN/Backups/archives"
Folder1="$HOME_IN/Videos/holiday|"
ArchiveName1="holiday"
DestinationFolder1="$HOME_IN/Backups/archives"
Folder2="$DOCS_IN/projects|"
ArchiveName2="projects"
DestinationFolder2="$HOME_IN/Backups/archives"
FolderCount=3
KVF

# A profile with clear-files rules and services for the options pages, and FTP sites.
cat > "$WORK/Documents/options.kvf" <<KVF
[]
ClearFiles=True
ClearFile0="$HOME_IN/.cache/thumbnails/*.png"
ClearFileDays0="30"
ClearFile1="$DOCS_IN/projects/*.tmp"
ClearFileDays1=
ClearFile2="$HOME_IN/Backups/logs/*.log"
ClearFileDays2="7"
ClearFileCount=3
StopService0="MariaDB database server"
StopService1="Postfix Mail Transport Agent"
StopServiceCount=2
RestartService0="Postfix Mail Transport Agent"
RestartService1="MariaDB database server"
RestartServiceCount=2
FolderCount=0
KVF
printf 'FTPSites=2\r\nFTPSiteName1="Backup server"\r\nFTPSiteHost1="ftp.example.org"\r\nFTPSitePort1=21\r\nFTPSiteUserName1="backup"\r\nFTPSiteRemoteDir1="/archives"\r\nFTPSiteName2="Mirror"\r\nFTPSiteHost2="mirror.example.net"\r\nFTPSitePort2=2121\r\nFTPSiteRemoteDir2="/pub"\r\n' \
  >> "$WORK/settings.kvs"

# A photo collection for the folder conversion window: a folder per album.
for album in "2025 Summer" "Family" "Old scans"; do
  mkdir -p "$WORK/Pictures/$album"
  for i in 1 2 3; do head -c 40000 /dev/urandom > "$WORK/Pictures/$album/photo $i.jpg"; done
done
printf 'draft\n' > "$WORK/Pictures/Family/list.tmp"
mkdir -p "$WORK/Pictures/Empty album"

# The throwaway root has no system bus: a private one with a stand-in for systemd's manager
# lists a few services, so the window shows its Services page.
c++ -std=c++20 -O1 -o "$ROOT/services-standin" scripts/services-standin.cpp -lsystemd
mkdir -p "$ROOT/run/bus"
dbus-daemon --session --address="unix:path=$ROOT/run/bus/socket" --nofork --nopidfile \
  >/dev/null 2>&1 &
BUS=$!
for _ in $(seq 50); do [[ -S "$ROOT/run/bus/socket" ]] && break; sleep 0.1; done
"$ROOT/services-standin" "unix:path=$ROOT/run/bus/socket" &
STANDIN=$!
export SYSTEM_BUS_IN=unix:path=/run/bus/socket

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
  kill "$WM" "$XVFB" "$STANDIN" "$BUS" 2>/dev/null || true
  # The binds lived in the window's own mount namespace: nothing of them is seen here, which
  # is checked before the root goes.
  if ! findmnt -rn -o TARGET | grep -q "^$ROOT"; then
    rm -rf "$ROOT"
  fi
}
trap cleanup EXIT
sleep 1

start_window() {
  # unshare and chroot hand over their process: $APP is the window's own.
  unshare --mount --propagation private -- bash -c '
    root=$1; shift
    for d in usr etc; do
      mount --rbind "/$d" "$root/$d"
      mount -o remount,bind,ro "$root/$d"
    done
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    exec chroot "$root" env -i PATH=/usr/bin:/bin HOME=/home/user USER=user \
      DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/home/user/.runtime LANG=C.UTF-8 \
      DBUS_SYSTEM_BUS_ADDRESS="$SYSTEM_BUS_IN" \
      /opt/tarvelo/tarvelo --settings /home/user/settings.kvs "$@"
  ' screenshots "$ROOT" "$@" >/dev/null 2>&1 &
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
if [[ "${ONLY:-}" != tools ]]; then
start_window
shoot "$WIN" empty.png
close_window

start_window e "/file:$DOCS_IN/example.kvf"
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
# Folders > Edit all folder options, with one name for all: the preview shows what OK writes.
xdotool windowactivate --sync "$WIN" 2>/dev/null || true
xdotool key --window "$WIN" alt+o
sleep 0.5
xdotool key e
MULTI=$(xdotool search --sync --onlyvisible --name "^Edit folder options of several entries$" | head -1)
xdotool windowactivate --sync "$MULTI" 2>/dev/null || true
sleep 0.5
xdotool key alt+a Down   # the archive-name choice: the last folder name
sleep 1
shoot "$MULTI" multi-edit.png
xdotool key Escape
sleep 0.5
close_window

# Help > About Tarvelo.
start_window
xdotool key --window "$WIN" alt+h
sleep 0.5
xdotool key a
ABOUT=$(xdotool search --sync --onlyvisible --name "^About Tarvelo$" | head -1)
xdotool windowactivate --sync "$ABOUT" 2>/dev/null || true
sleep 1
shoot "$ABOUT" about.png
xdotool key Escape
sleep 0.5
close_window

# The licence question of the first start, over a sample text written for the picture only;
# Escape declines, which ends the program storing nothing, and the sample goes again.
printf '%s\n' 'SAMPLE LICENCE TEXT' '' \
  'This is a sample, written by scripts/screenshots.sh for this picture only.' \
  'The licence text of a Tarvelo installation is the file docs/licence.txt' \
  'that comes with it.' > "$ROOT/opt/tarvelo/docs/licence.txt"
start_window
shoot "$WIN" licence.png
xdotool key Escape
for _ in $(seq 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.2; done
APP=""
rm "$ROOT/opt/tarvelo/docs/licence.txt"

# File > Preferences, one picture per page: a click on each tab (at its place in the tab bar,
# as laid out with the default style and font) turns to its page.
start_window
xdotool key --window "$WIN" alt+f
sleep 0.5
xdotool key p
PREFS=$(xdotool search --sync --onlyvisible --name "^Preferences$" | head -1)
xdotool windowactivate --sync "$PREFS" 2>/dev/null || true
sleep 1
for tab in winrar:44 7zip:108 winzip:168 email:232 sounds:297 logs:357 names:416 general:485; do
  xdotool mousemove --window "$PREFS" "${tab#*:}" 20 click 1
  sleep 0.7
  shoot "$PREFS" "preferences-${tab%%:*}.png"
done
xdotool windowactivate --sync "$PREFS" 2>/dev/null || true
xdotool key Escape
sleep 0.5
close_window

# View > Options, one picture per option page: typing the start of a category's name in the
# category tree turns to it.
start_window e "/file:$DOCS_IN/delivery.kvf"
xdotool key --window "$WIN" alt+v
sleep 0.5
xdotool key p
sleep 1
for page in archiving:Ar email:E- execute:Ex ftp:FT; do
  sleep 0.5  # past the tree's type-ahead interval
  xdotool type --delay 50 "${page#*:}"
  sleep 0.7
  shoot "$WIN" "options-${page%%:*}.png"
done
close_window
# View > Options with the tree focused: Down goes to the next category.
start_window e "/file:$DOCS_IN/options.kvf"
options_category() {  # how many categories below the one shown
  xdotool windowactivate --sync "$WIN" 2>/dev/null || true
  xdotool key --window "$WIN" alt+v
  sleep 0.5
  xdotool key p
  sleep 0.5
  for _ in $(seq "$1"); do xdotool key Down; sleep 0.3; done
  sleep 0.7
}
options_category 1
shoot "$WIN" options-clear-files.png
xdotool key Tab Insert   # to the rule list; Insert adds a rule
EDITOR=$(xdotool search --sync --onlyvisible --name "^File mask$" | head -1)
sleep 1
shoot "$EDITOR" mask-editor.png
xdotool windowactivate --sync "$EDITOR" 2>/dev/null || true
xdotool key Escape
sleep 0.5
options_category 1
shoot "$WIN" options-services.png
xdotool key --window "$WIN" alt+f
sleep 0.5
xdotool key f
SITES=$(xdotool search --sync --onlyvisible --name "^FTP sites$" | head -1)
xdotool windowactivate --sync "$SITES" 2>/dev/null || true
sleep 0.5
xdotool key alt+a   # Anonymous: the login filled in, the password as dots
sleep 0.5
shoot "$SITES" site-manager.png
xdotool key Escape
sleep 0.5
xdotool windowactivate --sync "$WIN" 2>/dev/null || true
close_window

start_window e "/file:$DOCS_IN/big.kvf"
xdotool key --window "$WIN" F9
# The run takes a second or two: pictures are taken until its log appears, and the last one
# taken while it was still going is the progress picture.
for _ in $(seq 600); do
  import -window "$WIN" -frame "$ROOT/during.png" 2>/dev/null || true
  [[ -n "$(ls -A "$LOGS")" ]] && break
  [[ -s "$ROOT/during.png" ]] && mv "$ROOT/during.png" "$SHOTS/progress.png"
  sleep 0.1
done
echo "  $SHOTS/progress.png"
sleep 1
shoot "$WIN" finished.png
xdotool key --window "$WIN" F9   # OK
sleep 0.5
close_window
fi

# Tools > Individual files to ZIP: the project files into a mirror below Backups, after a run;
# Alt+T starts it and Enter answers both questions (create the folder, so many files) Yes.
start_window
xdotool key --window "$WIN" alt+t
sleep 0.5
xdotool key i
TOOL=$(xdotool search --sync --onlyvisible --name "^Archive individual files$" | head -1)
xdotool windowactivate --sync "$TOOL" 2>/dev/null || true
sleep 0.5
xdotool key alt+s
xdotool type --delay 20 "$DOCS_IN/projects"
xdotool key alt+r
xdotool type --delay 20 "$HOME_IN/Backups/single files"
xdotool key alt+u alt+t
sleep 1
xdotool key Return
sleep 1
xdotool key Return
for _ in $(seq 100); do
  [[ -f "$WORK/Backups/single files/tarvelo-notes/todo.txt.zip" ]] && break
  sleep 0.1
done
sleep 1
shoot "$TOOL" tool-individual.png
xdotool key Escape
sleep 0.5
close_window

# Tools > Convert folders to ZIP: every album of Pictures, temporary files left out.
start_window
xdotool key --window "$WIN" alt+t
sleep 0.5
xdotool key c
TOOL=$(xdotool search --sync --onlyvisible --name "^Convert folders to ZIP archives$" | head -1)
xdotool windowactivate --sync "$TOOL" 2>/dev/null || true
sleep 0.5
xdotool key alt+f ctrl+a
xdotool type --delay 20 "$HOME_IN/Pictures"
xdotool key alt+i
xdotool type --delay 20 "tmp;bak"
xdotool key Return
for _ in $(seq 100); do
  [[ -f "$WORK/Pictures/Old scans/Old scans.zip" ]] && break
  sleep 0.1
done
sleep 1
shoot "$TOOL" tool-conversion.png
xdotool key Escape
sleep 0.5
close_window
