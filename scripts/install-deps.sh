#!/usr/bin/env bash
# Installs every Debian package that building, running and testing OvuAssistant needs.
# Only missing packages are installed; apt-get runs through sudo when we are not root.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5svg5-dev
  qttools5-dev qttools5-dev-tools
  protobuf-compiler libprotobuf-dev libssl-dev libqrencode-dev
  libgtest-dev libbenchmark-dev
  # run time: showing a file in the desktop's file manager, opening help and
  # web pages; a font with the Chinese characters of the interface
  xdg-utils fonts-wqy-microhei
  # Qt's own Chinese texts (standard buttons, file dialogs)
  qttranslations5-l10n
  # real peers and tools used by the tests
  lrzsz socat openssl curl python3 ffmpeg sox zbar-tools
  xvfb xauth iproute2 util-linux dbus-daemon nodejs npm
  # spell check of the English catalogue
  hunspell hunspell-en-us
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# nodesource's nodejs already carries npm; don't fight it.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [ "$p" = npm ] || [ "$p" = nodejs ] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
