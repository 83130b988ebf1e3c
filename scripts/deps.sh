#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those that are missing.
# `scripts/deps.sh fuzz` adds clang and libFuzzer for the fuzz preset.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libfmt-dev libspdlog-dev nlohmann-json3-dev libsqlite3-dev libcli11-dev libglm-dev libtomlplusplus-dev
  libbullet-dev libcurl4-openssl-dev libcpp-httplib-dev
  libsdl2-dev libglew-dev libimgui-dev libopenal-dev libstb-dev fonts-dejavu-core
  libgl1-mesa-dri libegl-mesa0
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool
)
for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    *) echo "deps.sh: unknown package group '$extra' (known: fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
