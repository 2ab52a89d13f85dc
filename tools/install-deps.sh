#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when any is missing;
# the packages named on its command line too (a tool's own, such as Blender for the models).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev nlohmann-json3-dev libglm-dev libsqlite3-dev
  libbullet-dev librecast-dev
  libsdl2-dev libsdl2-mixer-dev libasound2-dev libgl1-mesa-dev libgl1-mesa-dri libstb-dev libtinygltf-dev
  fonts-dejavu-core
  xvfb xauth python3
  imagemagick  # the contact sheet of `make screenshots`
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "sling: installing missing packages: ${missing[*]}"
# sudo may ask for a password only when someone is at the terminal to type it.
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
  sudo=(sudo)
else
  echo "sling: cannot install packages without root. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
