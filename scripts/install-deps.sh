#!/usr/bin/env bash
# Installs the Debian packages Tarvelo needs to build and test (as root or through sudo).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  zlib1g-dev libdeflate-dev libisal-dev liburing-dev nettle-dev libcurl4-openssl-dev libsystemd-dev libgtest-dev libgmock-dev
  unzip zip 7zip p7zip-full libarchive-tools attr jq python3 python3-pyftpdlib python3-aiosmtpd
  default-jdk-headless openssl dbus-daemon python3-dbus python3-gi
  qt6-base-dev libqt6svg6 adwaita-icon-theme fonts-dejavu-core alsa-utils
  xvfb openbox xdotool wmctrl imagemagick dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "All build and test packages are installed."
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
