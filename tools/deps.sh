#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing.
# Sourced by tools/play and tools/test; safe to run again.
set -euo pipefail
BW_PACKAGES=(build-essential cmake ninja-build pkg-config git
    libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libimgui-dev libstb-dev libglm-dev fonts-dejavu-core
    libbullet-dev librecast-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev libspdlog-dev
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang-format)
# Not for the build: tools/peer-compare installs godot3-server itself when it runs.
missing=()
for p in "${BW_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "deps: installing ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; elif command -v sudo >/dev/null; then SUDO="sudo"; else
        echo "deps: run as root: apt-get update && apt-get install -y ${missing[*]}" >&2; exit 1; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q >/dev/null
    $SUDO apt-get install -y -q "${missing[@]}" >/dev/null
fi
