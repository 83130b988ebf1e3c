#!/usr/bin/env bash
# Installs and builds what the browser build needs, once: Debian's emscripten, chromium, tcl
# and nodejs; SDL2, Bullet, SQLite and Dear ImGui compiled for the web from Debian's source
# packages into build/web/deps/prefix; the pinned npm packages of tests/web. Prints nothing
# more once everything is there. Writes build/web/deps/web_env.sh, the emscripten environment.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web/deps
mkdir -p "$deps"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

apt_install emscripten chromium tcl dpkg-dev xz-utils
# A newer node from elsewhere is fine; only a missing one is installed from Debian.
command -v node >/dev/null || apt_install nodejs
command -v npm >/dev/null || apt_install npm

# Emscripten's own config: Debian's, with a writable cache inside the build tree. The cache
# starts as links to Debian's prebuilt system libraries, so nothing is rebuilt.
if [ ! -f "$deps/emscripten.config" ]; then
  cache=$deps/emcache
  rm -rf "$cache" && mkdir -p "$cache/sysroot/lib"
  cp -r /usr/share/emscripten/cache/sysroot/include /usr/share/emscripten/cache/sysroot/bin "$cache/sysroot/"
  cp -r /usr/share/emscripten/cache/sysroot/lib/cmake /usr/share/emscripten/cache/sysroot/lib/pkgconfig "$cache/sysroot/lib/"
  mkdir -p "$cache/sysroot/lib/wasm32-emscripten"
  for f in /usr/share/emscripten/cache/sysroot/lib/wasm32-emscripten/*; do
    ln -s "$f" "$cache/sysroot/lib/wasm32-emscripten/"
  done
  [ -f /usr/share/emscripten/cache/sysroot_install.stamp ] && cp /usr/share/emscripten/cache/sysroot_install.stamp "$cache/"
  sed -e '/^FROZEN_CACHE/d' /usr/share/emscripten/.emscripten > "$deps/emscripten.config.tmp"
  printf "\nFROZEN_CACHE = False\nCACHE = '%s'\n" "$cache" >> "$deps/emscripten.config.tmp"
  mv "$deps/emscripten.config.tmp" "$deps/emscripten.config"
fi
cat > "$deps/web_env.sh" <<EOF
export EM_CONFIG=$deps/emscripten.config
export NODE_PATH=/usr/share/nodejs
export EMCC_SKIP_SANITY_CHECK=1
EOF
# shellcheck disable=SC1091
source "$deps/web_env.sh"

# Debian's source packages, from the same mirror as the binary ones.
fetch_sources() {
  [ -f "$deps/src/.fetched" ] && return 0
  if ! grep -rqsE '^(Types: deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    local list=/etc/apt/sources.list.d/haulpark-deb-src.sources
    local found=""
    for f in /etc/apt/sources.list.d/*.sources; do
      [ "$f" = "$list" ] && continue
      grep -q '^URIs:.*debian' "$f" && found=$f && break
    done
    if [ -n "$found" ]; then
      sed -e 's/^Types: deb$/Types: deb-src/' "$found" | $sudo tee "$list" >/dev/null
    else
      grep -E '^deb [^ ]*debian' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
        $sudo tee /etc/apt/sources.list.d/haulpark-deb-src.list >/dev/null
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  fi
  rm -rf "$deps/src" && mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get source -qq --download-only libsdl2 bullet sqlite3 imgui &&
    for d in *.dsc; do dpkg-source -x --no-check "$d" >/dev/null; done)
  touch "$deps/src/.fetched"
}

prefix=$deps/prefix
flags="-O2 -pthread"
build_sdl() {
  [ -f "$prefix/lib/libSDL2.a" ] && return 0
  local src
  src=$(ls -d "$deps"/src/libsdl2-*/ | head -1)
  emcmake cmake -S "$src" -B "$deps/build/sdl" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$flags" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_THREADS=ON >/dev/null
  cmake --build "$deps/build/sdl" -j "${HP_WEB_JOBS:-4}" >/dev/null
  cmake --install "$deps/build/sdl" >/dev/null
}
build_bullet() {
  [ -f "$prefix/lib/libBulletDynamics.a" ] && return 0
  local src
  src=$(ls -d "$deps"/src/bullet-*/ | head -1)
  emcmake cmake -S "$src" -B "$deps/build/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DUSE_GLUT=OFF -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF >/dev/null
  cmake --build "$deps/build/bullet" -j "${HP_WEB_JOBS:-4}" \
    --target BulletDynamics BulletCollision LinearMath >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  for l in BulletDynamics BulletCollision LinearMath; do
    find "$deps/build/bullet" -name "lib$l.a" -exec cp {} "$prefix/lib/" \;
  done
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
}
build_sqlite() {
  [ -f "$prefix/lib/libsqlite3.a" ] && return 0
  local src
  src=$(ls -d "$deps"/src/sqlite3-*/ | head -1)
  mkdir -p "$deps/build/sqlite"
  (cd "$deps/build/sqlite" && [ -f sqlite3.c ] || { "$src/configure" >/dev/null && make sqlite3.c >/dev/null; })
  mkdir -p "$prefix/lib" "$prefix/include"
  emcc $flags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 -c "$deps/build/sqlite/sqlite3.c" \
    -o "$deps/build/sqlite/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$deps/build/sqlite/sqlite3.o"
  cp "$deps/build/sqlite/sqlite3.h" "$prefix/include/"
}
copy_imgui() {
  [ -f "$prefix/imgui/imgui.cpp" ] && return 0
  local src
  src=$(ls -d "$deps"/src/imgui-*/ | head -1)
  mkdir -p "$prefix/imgui/backends"
  cp "$src"/*.cpp "$src"/*.h "$prefix/imgui/"
  cp "$src"/misc/cpp/imgui_stdlib.* "$prefix/imgui/"
  cp "$src"/backends/imgui_impl_sdl.* "$src"/backends/imgui_impl_opengl3* "$prefix/imgui/backends/"
}

if [ ! -f "$prefix/.built" ]; then
  fetch_sources
  echo "building the web libraries (once, into $deps)"
  build_sdl
  build_bullet
  build_sqlite
  copy_imgui
  touch "$prefix/.built"
fi

# The browser tests' npm packages, exactly as locked; puppeteer-core never fetches a browser.
if [ -f tests/web/package-lock.json ] && [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi
