#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: the files it installs and the
# ones it must not, the relations to Qt's SQL driver packages, lintian (no errors), the manual
# pages, the desktop entry and the AppStream metadata as packed.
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
    ./usr/share/man/man1/ledconfig-cli.1.gz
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

# Qt loads its SQL drivers as plugins, so the computed dependencies do not name them: the
# SQLite driver must be a dependency (no run is stored without it), the PostgreSQL driver a
# recommendation. The Qt generation is read off the package's own dependencies.
echo "== relations"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
if grep -qE '(^|[ ,])libqt6core6([ ,(]|$)' <<<"$depends"; then
    sql=libqt6sql6
elif grep -qE '(^|[ ,])libqt5core5a([ ,(]|$)' <<<"$depends"; then
    sql=libqt5sql5
else
    echo "the package depends on neither Qt 5 nor Qt 6 core" >&2
    sql=
    failed=1
fi
# True when the comma-separated relation field names the package as a relation of its own
# (with or without a version), not only as one alternative of several.
names_relation() {
    tr ',' '\n' <<<"$1" | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | grep -qxF "$2"
}
if [ -n "$sql" ]; then
    names_relation "$depends" "$sql-sqlite" || { echo "Depends lacks $sql-sqlite" >&2; failed=1; }
    names_relation "$recommends" "$sql-psql" || { echo "Recommends lacks $sql-psql" >&2; failed=1; }
fi
# The dashboard's page takes Chart.js from the system (ledconfig-cli serve).
names_relation "$depends" libjs-chart.js || { echo "Depends lacks libjs-chart.js" >&2; failed=1; }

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

echo "== the manual pages as packed, rendered with every warning on"
for page in ledconfig ledconfig-cli; do
    file="$unpacked/usr/share/man/man1/$page.1.gz"
    [ -f "$file" ] || continue   # already reported as missing
    if command -v groff >/dev/null; then
        warnings=$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1) || warnings+=" (groff failed)"
    else
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || warnings+=" (man failed)"
    fi
    if [ -n "$warnings" ]; then
        printf '%s\n' "$warnings" >&2
        echo "$page(1) does not render cleanly" >&2
        failed=1
    fi
    if zcat "$file" | grep -q '@[A-Z_]*@'; then
        echo "$page(1) holds a placeholder that was not filled in" >&2
        failed=1
    fi
done

[ "$failed" -eq 0 ] && echo "Package checks passed"
exit "$failed"
