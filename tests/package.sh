#!/usr/bin/env bash
# Install and package. Run by CTest as: package.sh <build folder> <version> <application id>.
# A DESTDIR install that runs without any display, its desktop entry, AppStream metadata and
# manual page checked by their own tools, and the Debian package made by CPack with its
# contents and run-time dependencies. Skipped (77) only where one of the tools is missing.
set -euo pipefail

build=$1 version=$2 id=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in desktop-file-validate appstreamcli groff cpack dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tabwick-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

installed=(
    usr/bin/tabwick
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/tabwick.1.gz
)

# The installed tree: every file in place, and the program runs from it with no display.
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
for path in "${installed[@]}"; do
    [ -f "$root/$path" ] || fail "$path was not installed"
done
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/tabwick" --version) \
    || fail "the installed tabwick --version ended with $?"
[ "$answer" = "tabwick $version" ] || fail "the installed tabwick --version said '$answer'"

desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
grep -qx 'Exec=tabwick %f' "$desktop" || fail "the desktop entry does not run 'tabwick %f'"
grep -qx 'MimeType=text/csv;' "$desktop" || fail "the desktop entry does not open text/csv"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"

metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused the AppStream metadata"
grep -q "<release version=\"$version\"" "$metainfo" \
    || fail "the AppStream metadata has no release $version"

file --brief "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" | grep -q '^SVG' \
    || fail "the icon is not an SVG image"

# groff names every problem of the page on standard error.
warnings=$(zcat "$root/usr/share/man/man1/tabwick.1.gz" | groff -man -t -ww -z 2>&1)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"

# The Debian package: the same files, the program stripped, dependencies from its libraries.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null \
    || fail "cpack could not build the Debian package"
deb=$(find "$work/package" -maxdepth 1 -name "tabwick_${version}_*.deb")
[ -n "$deb" ] || fail "cpack made no tabwick_${version}_*.deb"
contents=$(dpkg-deb --contents "$deb")
for path in "${installed[@]}"; do
    grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6qml6; do
    grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
dpkg-deb --extract "$deb" "$work/unpacked"
file --brief "$work/unpacked/usr/bin/tabwick" | grep -q ', stripped' \
    || fail "the packaged program is not stripped"
