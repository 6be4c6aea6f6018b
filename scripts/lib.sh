# Shared by the project scripts: Debian packages and the build.

TABWICK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_PACKAGES=(qt6-base-dev qt6-declarative-dev libpcre2-dev pkg-config cmake ninja-build g++ fonts-dejavu-core)
# Making the Debian package: dpkg-shlibdeps finds its dependencies, file finds the programs.
PACKAGE_PACKAGES=(dpkg-dev file)
# The screen-reader test reads the window over a private session bus and the AT-SPI bus.
TEST_PACKAGES=(xvfb xauth x11-utils x11-xkb-utils xdotool openbox clang libclang-rt-14-dev imagemagick util-linux python3
    dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
    "${PACKAGE_PACKAGES[@]}" desktop-file-utils appstream groff-base)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages that are not installed yet; apt is only asked when one is missing.
install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# build_tree <folder> [cmake options...]
build_tree() {
    local tree=$1
    shift
    cmake -S "$TABWICK_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$tree"
}
