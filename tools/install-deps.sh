#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when any is missing;
# the packages named on its command line too (a tool's own, such as Blender for the models).
# With --web, also the web build's compiler, the browser its tests open, and the Debian source
# entry from which tools/web-libs.sh builds the web's libraries.
set -euo pipefail
web=false
if [[ ${1:-} == --web ]]; then
  web=true
  shift
fi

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
$web && packages+=(emscripten chromium dpkg-dev)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# The web's libraries come from Debian's source packages, which need a deb-src entry beside the
# machine's Debian one.
needs_sources=false
$web && ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:' && needs_sources=true
sources_entry=/etc/apt/sources.list.d/sling-deb-src.sources

if [[ ${#missing[@]} -gt 0 ]] || $needs_sources; then
  # sudo may ask for a password only when someone is at the terminal to type it.
  if [[ $(id -u) -eq 0 ]]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
    sudo=(sudo)
  else
    echo "sling: cannot install packages without root. Run:" >&2
    $needs_sources && echo "  sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | sudo tee $sources_entry" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if $needs_sources; then
    echo "sling: adding the Debian source entry $sources_entry"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
    else
      sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list
    fi | "${sudo[@]}" tee "$sources_entry" >/dev/null
  fi
  [[ ${#missing[@]} -gt 0 ]] && echo "sling: installing missing packages: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  [[ ${#missing[@]} -eq 0 ]] || "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
