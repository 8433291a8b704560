#!/usr/bin/env bash
# Installs the Debian 12 packages the game and its tests need, only when some are missing.
# Sourced by scripts/play and scripts/test.
set -euo pipefail

zb_packages=(
  build-essential cmake ninja-build pkg-config clang-format clang-tidy
  clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core
  libgl1-mesa-dev libegl1-mesa-dev libgles2-mesa-dev libgl1-mesa-dri
  libglm-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libfmt-dev zlib1g-dev
  librecast-dev libcpp-httplib-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool python3
)

zb_install_deps() {
  local missing=()
  for p in "${zb_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
