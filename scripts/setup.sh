#!/bin/bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Extra package names may be given as arguments.
set -euo pipefail

want=(cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev libgtest-dev tmux
      libxlsxwriter-dev chromium libreoffice-calc-nogui zip unzip "$@")
need=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "setup: please install: ${need[*]}" >&2
  exit 1
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO="sudo"; else
    echo "setup: please install (as root): ${need[*]}" >&2
    exit 1
  fi
fi
echo "setup: installing ${need[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
