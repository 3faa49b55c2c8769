#!/usr/bin/env bash
# Installs the Debian 12 packages fingerfire builds and runs with, or the packages named as
# arguments instead (scripts/web.sh names those of the browser tests).
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config git
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev
  libimgui-dev fonts-dejavu-core
  libglm-dev libbullet-dev nlohmann-json3-dev libsqlite3-dev
  libcpp-httplib-dev libtweeny-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev libtinygltf-dev
  xvfb clang-format python3
)
if [ $# -gt 0 ]; then PACKAGES=("$@"); fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages are already installed."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# Refresh the package lists only when one of the missing packages is unknown to them
# (a fresh machine often has empty lists).
need_update=0
for pkg in "${missing[@]}"; do
  if ! apt-cache show "$pkg" >/dev/null 2>&1; then need_update=1; break; fi
done
if [ "$need_update" -eq 1 ]; then
  echo "install-deps: refreshing the package lists (apt-get update)"
  "${SUDO[@]}" apt-get update
fi

echo "install-deps: installing ${#missing[@]} missing package(s): ${missing[*]}"
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
echo "install-deps: done."
