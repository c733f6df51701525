#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
# Uses sudo when not run as root; quiet when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libssl-dev openssl
  libgtest-dev libgmock-dev
  libinih-dev
  python3-cryptography-vectors
  patch xvfb xauth
  openbox xdotool x11-utils libxcb1-dev
  qt6-translations-l10n
  clang-14 libclang-rt-14-dev
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installation des paquets manquants : ${missing[*]}"
# Another install may hold the package lock for a while (several builds on one machine).
lock=(-o DPkg::Lock::Timeout=900)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
