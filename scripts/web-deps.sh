#!/usr/bin/env bash
# Installs and builds what the web build (the `web` preset) needs, into build/web-deps:
#   - Debian's emscripten, node and the tools the library builds use (apt-get, when missing);
#   - Bullet, SQLite and Dear ImGui from Debian's source packages, built for wasm;
#   - stb's and tinygltf's implementations, compiled from Debian's headers;
#   - a staging include folder with the header-only libraries (the system include folder itself
#     cannot go on the wasm include path: its C library headers are the host's).
# Safe to run again: each step that is already done is skipped, so a second run takes a second.
# Source packages come through a private APT configuration under build/web-deps/apt, made from
# the machine's own package sources; the machine's package lists are never changed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${FINGERFIRE_WEB_DEPS:-$ROOT/build/web-deps}"
JOBS="${JOBS:-$(nproc)}"
APT_DIR="$OUT/apt"
SRC_DIR="$OUT/src"
PREFIX="$OUT/prefix"
WORK="$OUT/work"
# Debian's emscripten runs its JavaScript tools with Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

log() { echo "web-deps: $*"; }

# --- Debian packages --------------------------------------------------------------------------
PACKAGES=(emscripten nodejs binaryen cmake ninja-build dpkg-dev xz-utils tcl gcc make
  libglm-dev nlohmann-json3-dev libtweeny-dev libstb-dev libtinygltf-dev libcli11-dev)
missing=()
for pkg in "${PACKAGES[@]}"; do
  # Another vendor's node counts: emscripten only needs a node on PATH.
  if [ "$pkg" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "web-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    SUDO=(sudo)
  fi
  for pkg in "${missing[@]}"; do
    if ! apt-cache show "$pkg" >/dev/null 2>&1; then "${SUDO[@]}" apt-get update; break; fi
  done
  log "installing ${missing[*]}"
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --- Source packages through a private APT configuration --------------------------------------
# deb-src entries for the machine's own Debian sources of this release (deb822 and one-line
# files alike); other vendors' entries are left out.
write_source_entries() {
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "$codename" ] || { echo "web-deps: cannot tell the Debian release" >&2; exit 1; }
  : >"$APT_DIR/etc/sources.list"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v rel="$codename" '
      function flush() { if (keep && stanza != "") printf "%s\n", stanza; stanza = ""; keep = 0 }
      /^[[:space:]]*$/ { flush(); next }
      /^[[:space:]]*#/ { next }
      /^Types:/ { stanza = stanza "Types: deb-src\n"; next }
      /^Suites:/ { if ($0 ~ ("[[:space:]]" rel "([[:space:]-]|$)")) keep = 1 }
      { stanza = stanza $0 "\n" }
      END { flush() }' "$f" >>"$APT_DIR/etc/sources.list.d/web-deps.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v rel="$codename" '$1 == "deb" && $0 ~ ("[[:space:]]" rel "([[:space:]-]|$)") { $1 = "deb-src"; print }' \
      "$f" >>"$APT_DIR/etc/sources.list"
  done
}

private_apt() {
  apt-get -q \
    -o Dir::Etc::SourceList="$APT_DIR/etc/sources.list" \
    -o Dir::Etc::SourceParts="$APT_DIR/etc/sources.list.d" \
    -o Dir::State::Lists="$APT_DIR/lists" \
    -o Dir::Cache="$APT_DIR/cache" \
    -o Dir::Cache::pkgcache="" -o Dir::Cache::srcpkgcache="" \
    -o APT::Sandbox::User="$(id -un)" \
    "$@"
}

# Each package's unpacked source folder; fetched once.
source_dir() { find "$SRC_DIR" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | sort | tail -n 1; }

fetch_sources() {
  local wanted=()
  local pkg
  for pkg in bullet sqlite3 imgui; do
    [ -n "$(source_dir "$pkg")" ] || wanted+=("$pkg")
  done
  [ ${#wanted[@]} -gt 0 ] || return 0
  mkdir -p "$APT_DIR"/etc/sources.list.d "$APT_DIR"/lists/partial "$APT_DIR"/cache/archives/partial "$SRC_DIR"
  rm -f "$APT_DIR/etc/sources.list.d/web-deps.sources"
  write_source_entries
  log "fetching the source package lists"
  private_apt update
  log "fetching the sources of ${wanted[*]}"
  (cd "$SRC_DIR" && private_apt source --only-source "${wanted[@]}")
}

# --- Staging include folder --------------------------------------------------------------------
stage_headers() {
  local inc="$OUT/include"
  mkdir -p "$inc"
  local entry
  for entry in glm nlohmann tweeny stb CLI tiny_gltf.h; do
    [ -e "/usr/include/$entry" ] || { echo "web-deps: /usr/include/$entry is missing" >&2; exit 1; }
    ln -sfn "/usr/include/$entry" "$inc/$entry"
  done
}

# --- SQLite's amalgamation (made with the host compiler and tclsh) -----------------------------
make_sqlite_amalgamation() {
  local out="$WORK/sqlite"
  [ -f "$out/sqlite3.c" ] && return 0
  local src
  src="$(source_dir sqlite3)"
  log "making SQLite's amalgamation from $(basename "$src")"
  rm -rf "$out" && mkdir -p "$out"
  (cd "$out" && "$src/configure" --disable-tcl >/dev/null && make -j"$JOBS" sqlite3.c sqlite3.h >/dev/null)
}

# --- The wasm libraries ------------------------------------------------------------------------
build_libraries() {
  local stamp="$PREFIX/.built"
  local inputs="$ROOT/cmake/web/deps/CMakeLists.txt $ROOT/scripts/web-deps.sh"
  if [ -f "$stamp" ] && [ -z "$(find $inputs -newer "$stamp")" ]; then return 0; fi
  log "building Bullet, SQLite, Dear ImGui, stb and tinygltf for wasm"
  emcmake cmake -S "$ROOT/cmake/web/deps" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DWEB_DEPS_STAGING="$OUT/include" \
    -DWEB_DEPS_BULLET_SOURCE="$(source_dir bullet)" -DWEB_DEPS_IMGUI_SOURCE="$(source_dir imgui)" \
    -DWEB_DEPS_SQLITE_AMALGAMATION="$WORK/sqlite" >/dev/null
  cmake --build "$WORK/build" -j "$JOBS"
  cmake --install "$WORK/build" >/dev/null
  touch "$stamp"
}

start=$SECONDS
fetch_sources
stage_headers
make_sqlite_amalgamation
build_libraries
log "ready in $OUT ($((SECONDS - start)) s)"
