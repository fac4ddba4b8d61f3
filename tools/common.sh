# Shared by the tools/ scripts: package installation and build helpers.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages each part of the work needs.
PACKAGES_BUILD="cmake ninja-build g++ pkg-config libgtk-3-dev"
PACKAGES_TEST="libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev"
PACKAGES_WINDOWS="g++-mingw-w64-x86-64-posix wine wine64 icoutils"
PACKAGES_GUI="xvfb xdotool x11-utils imagemagick libx11-dev openbox"

say() { printf '\n== %s\n' "$*"; }

# Installs the packages that are missing (apt-get; sudo when not root). Costs one dpkg query
# when everything is there.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    say "Installing ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# Configures (once) and builds one CMake preset.
build_preset() {
    local preset=$1
    if [ ! -f "$ROOT/build/$preset/CMakeCache.txt" ]; then
        cmake --preset "$preset" -S "$ROOT" >/dev/null
    fi
    cmake --build --preset "$preset"
}
