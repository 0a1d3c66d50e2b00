#!/usr/bin/env bash
# Installs the build into a fresh prefix (with a space in it) and checks that the installed
# program runs, finds its window program, and that the desktop files are in place and well formed.
set -euo pipefail
build=$1
prefix=$(mktemp -d)/"the prefix"
trap 'rm -rf "$(dirname "$prefix")"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kurvex libexec/kurvex/kurvex-window libexec/kurvex/kurvex-pdf-page share/applications/kurvex.desktop \
         share/mime/packages/kurvex.xml share/icons/hicolor/scalable/apps/kurvex.svg; do
  [ -e "$prefix/$f" ] || { echo "missing: $f"; exit 1; }
done
env -u DISPLAY "$prefix/bin/kurvex" --version | grep -q '^Kurvex '
# The toolkit's own options go to the window program, which the installed launcher must find.
"$prefix/bin/kurvex" -platform offscreen --version | grep -q '^Kurvex '
grep -q '^MimeType=.*application/pdf;.*application/x-kurvex-dig;' "$prefix/share/applications/kurvex.desktop"
grep -q '^Exec=kurvex %f$' "$prefix/share/applications/kurvex.desktop"
if command -v xmllint >/dev/null; then
  xmllint --noout "$prefix/share/mime/packages/kurvex.xml" "$prefix/share/icons/hicolor/scalable/apps/kurvex.svg"
fi
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$prefix/share/applications/kurvex.desktop"; fi
echo "installed and checked"
