#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: the files it installs and the
# ones it must not, lintian (no errors), the desktop entry and the AppStream metadata as packed.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package.sh)
echo "Package: $deb ($(stat -c %s "$deb") bytes)"

# The package's listing, and its paths alone, one a line ("./usr/bin/ledconfig").
listing=$(dpkg-deb -c "$deb")
contents=$(sed -E 's/^([^ ]+ +){5}//' <<<"$listing")
expected=(
    ./usr/bin/ledconfig
    ./usr/bin/ledconfig-cli
    "./usr/share/ledconfig/Product List_Norv.txt"
    ./usr/share/applications/ledconfig.desktop
    ./usr/share/metainfo/org.ledconfig.configurator.metainfo.xml
    ./usr/share/man/man1/ledconfig.1.gz
    ./usr/share/doc/ledconfig/copyright
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/ledconfig.png")
done
failed=0
for path in "${expected[@]}"; do
    if ! grep -qxF "$path" <<<"$contents"; then
        echo "missing from the package: $path" >&2
        failed=1
    fi
done
if ! grep -qE '^-rwxr-xr-x .* \./usr/bin/ledconfig$' <<<"$listing"; then
    echo "/usr/bin/ledconfig is not an executable file" >&2
    failed=1
fi
# The stand-in NFC reader library is a test double; the test programs and simulators stay out too.
if grep -E 'CR95HF|/tst_|virtual-driver|bench-' <<<"$contents"; then
    echo "the package holds files that are only for tests (above)" >&2
    failed=1
fi

echo "== lintian"
status=0
report=$(lintian --fail-on error --display-info "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" || true
[ "$status" -eq 0 ] || { echo "lintian reports errors" >&2; failed=1; }

echo "== desktop-file-validate and appstreamcli validate on the packed files"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/ledconfig.desktop" || failed=1
appstreamcli validate --no-net --explain "$unpacked/usr/share/metainfo/org.ledconfig.configurator.metainfo.xml" || failed=1

[ "$failed" -eq 0 ] && echo "Package checks passed"
exit "$failed"
