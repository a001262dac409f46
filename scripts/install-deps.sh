#!/usr/bin/env bash
# Installs what building, running and testing the tool needs on Debian 12, when it is missing.
# As root it runs apt-get; otherwise it prints the exact apt line and stops.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5charts5-dev
    clang libclang-rt-14-dev
    fonts-urw-base35
    # The work order's certificate is drawn in DejaVu Sans (reports/)
    fonts-dejavu-core
    # Packaging (scripts/package.sh, scripts/test-package.sh) and the Qt 6 build (scripts/test-qt6.sh)
    dpkg-dev file lintian desktop-file-utils appstream
    qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-qpa-plugins
)

# The start-up benchmark times the window mapped under X: it runs under xvfb-run.
packages+=(xvfb xauth)

# Production record: Qt's SQLite and PostgreSQL drivers, the PostgreSQL server that the
# test command starts for the record's server tests, and the plain sqlite3 client that the
# record benchmark (bench/record-scale) compares with; SQLite's own headers, as listings read
# a file's rows through its interface.
packages+=(libqt5sql5-sqlite libqt5sql5-psql libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev postgresql sqlite3)

# Unit labels: libqrencode for the labels' QR codes; CUPS with the cups-pdf printer, for the
# throw-away print server the test command starts (scripts/test-cups.sh); pdftoppm and
# ZXingReader, with which the label tests read the codes back from the printed PDF and images.
packages+=(libqrencode-dev cups printer-driver-cups-pdf poppler-utils qpdf zxing-cpp-tools)

# The line dashboard (ledconfig-cli serve): Debian's cpp-httplib for its HTTP server, Chart.js
# for its page's charts (a dependency of the package too), and headless chromium driven by
# chromedriver through selenium for its browser test.
packages+=(libcpp-httplib-dev libjs-chart.js chromium chromium-driver python3-selenium)

# The factory's MES: Apache Qpid Proton's C++ client, which the tool publishes IPC-CFX messages
# and takes work orders with, and its C library, on which the station's request endpoint listens;
# zlib for gzip bodies; RabbitMQ, for the throw-away AMQP 1.0 broker the test command starts
# (scripts/test-rabbitmq.sh); Proton's Python binding, with which the test MES talks.
packages+=(libqpid-proton-cpp12-dev libqpid-proton11-dev zlib1g-dev rabbitmq-server python3-qpid-proton)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing. Install them as root, then run this command again:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
