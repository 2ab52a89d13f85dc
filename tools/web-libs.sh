#!/usr/bin/env bash
# Builds the libraries of the web build that Debian ships no WebAssembly build of, from Debian's
# source packages at the versions the native build links (Recast/Detour from the archive beside
# the clone, or upstream at the same commit). Each goes to the user's cache folder under a name
# made of the compiler's and its own version, so later runs reuse it; the last step writes
# libs.cmake there, which names them for the `web` preset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
export NODE_PATH=/usr/share/nodejs # the compiler's optimiser needs Debian's acorn

emversion=$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sling/web-libs/emscripten-$emversion
mkdir -p "$cache"

# The version of the native build's package, which the web build is made to match.
native_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || apt-cache policy "$1" | sed -n 's/ *Candidate: //p'; }

# Unpacks Debian's source of the package that builds binary package $1 into $2.
debian_source() {
  local package=$1 into=$2 version
  version=$(native_version "$package")
  rm -rf "$into" && mkdir -p "$into"
  (cd "$into" && apt-get source -qq "$package=$version" >/dev/null 2>"$into.log") ||
    {
      cat "$into.log" >&2
      echo "web-libs: cannot fetch the source of $package $version (tools/install-deps.sh --web adds the source entry)" >&2
      return 1
    }
  find "$into" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Configures, builds and installs the CMake project in $1 into $2 with the remaining options.
cmake_install() {
  local source=$1 prefix=$2
  shift 2
  emcmake cmake -S "$source" -B "$source/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$source/build-web.log" 2>&1 &&
    cmake --build "$source/build-web" -j "$jobs" >>"$source/build-web.log" 2>&1 &&
    cmake --install "$source/build-web" >>"$source/build-web.log" 2>&1 ||
    {
      tail -n 30 "$source/build-web.log" >&2
      echo "web-libs: building $(basename "$prefix") failed; the whole log is $source/build-web.log" >&2
      return 1
    }
}

# build NAME VERSION FUNCTION: runs FUNCTION SOURCE-FOLDER PREFIX unless NAME-VERSION is built.
build() {
  local name=$1 version=$2 how=$3 prefix="$cache/$1-$2"
  printf 'set(SLING_WEB_%s "%s")\n' "$(tr a-z- A-Z_ <<<"$name")" "$prefix" >>"$cache/libs.cmake.new"
  [[ -f "$prefix/.built" ]] && return 0
  echo "web-libs: building $name $version for the web (once; kept in $cache)"
  local work="$cache/work-$name"
  rm -rf "$prefix"
  "$how" "$work" "$prefix"
  rm -rf "$work"
  touch "$prefix/.built"
}

sdl2() {
  local src
  src=$(debian_source libsdl2-dev "$1")
  cmake_install "$src" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

# Only the wave decoder: the game's sounds are wave files.
sdl2_mixer() {
  local src
  src=$(debian_source libsdl2-mixer-dev "$1")
  cmake_install "$src" "$2" -DSDL2_DIR="$cache/sdl2-$(native_version libsdl2-dev)/lib/cmake/SDL2" \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF
}

# Single precision, as Debian's build.
bullet() {
  local src
  src=$(debian_source libbullet-dev "$1")
  cmake_install "$src" "$2" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON
}

fmt() {
  local src
  src=$(debian_source libfmt-dev "$1")
  cmake_install "$src" "$2" -DFMT_TEST=OFF -DFMT_DOC=OFF
}

# The commit Debian packages as recastnavigation 1.5.1+git20210215.e75adf8, whose source tarball
# the mirror does not serve; the archive beside the clone is that commit as upstream packs it.
recast_commit=e75adf86f91eb3082220085e42dda62679f9a3ea
recast_sha256=8ea6bcab550ce4a44b419959d888f5f03a64c8b2a3c45eec1a8965d045b4e2a5
recast() {
  local archive="$root/../shared/third_party/recastnavigation-${recast_commit:0:7}.tar.gz"
  mkdir -p "$1"
  if [[ -f "$archive" ]]; then
    echo "$recast_sha256  $archive" | sha256sum -c --quiet - ||
      { echo "web-libs: $archive is not the archive of Recast/Detour at $recast_commit" >&2; return 1; }
    tar -xzf "$archive" -C "$1" --strip-components=1
  else
    echo "web-libs: $archive is absent; taking Recast/Detour from its upstream repository"
    git clone -q https://github.com/recastnavigation/recastnavigation "$1"
    git -C "$1" checkout -q "$recast_commit"
  fi
  cmake_install "$1" "$2" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
}

# The header-only libraries the native build uses, seen by the web compiler without the rest of
# the host's headers, and the stb functions that Debian's libstb holds compiled.
headers() {
  mkdir -p "$2/include" "$2/lib" "$1"
  local dir
  for dir in glm nlohmann stb tiny_gltf.h; do ln -s "/usr/include/$dir" "$2/include/$dir"; done
  printf '#define STB_%s_IMPLEMENTATION\n#include <stb/stb_%s.h>\n' IMAGE image \
    TRUETYPE truetype >"$1/stb.c"
  emcc -O2 -isystem "$2/include" -c "$1/stb.c" -o "$1/stb.o" && emar rcs "$2/lib/libstb.a" "$1/stb.o"
}

rm -f "$cache/libs.cmake.new"
build sdl2 "$(native_version libsdl2-dev)" sdl2
build sdl2-mixer "$(native_version libsdl2-mixer-dev)" sdl2_mixer
build bullet "$(native_version libbullet-dev)" bullet
build fmt "$(native_version libfmt-dev)" fmt
build recast "${recast_commit:0:7}" recast
build headers "stb-image-truetype-glm-$(native_version libglm-dev)-json-$(native_version nlohmann-json3-dev)-stb-$(native_version libstb-dev)-gltf-$(native_version libtinygltf-dev)" headers
mv "$cache/libs.cmake.new" "$cache/libs.cmake"
